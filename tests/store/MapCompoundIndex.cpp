// A stand-in for the compound index used only while the real one is not built: the same
// interface over std::set, saved as a plain list. It lets the table tests run on their own.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/Text.h"
#include "store/cdx/CompoundIndex.h"

namespace zenolt::cdx {

namespace {

using Entry = std::pair<std::string, uint32_t>;

class MapIndex;

// Walks one tag's set in (key, recno) order through a pointer to the set, so the set must outlive
// the iterator.
class MapIterator : public IndexIterator {
public:
    // Starts at the end, so Valid is false until SeekToFirst or Seek is called.
    explicit MapIterator(const std::set<Entry>* s) : s_(s), it_(s->end()) {}
    bool Valid() const override { return it_ != s_->end(); }
    std::string_view key() const override { return it_->first; }
    uint32_t recno() const override { return it_->second; }
    Status SeekToFirst() override {
        it_ = s_->begin();
        return Status::Ok();
    }
    Status Seek(std::string_view key) override { return Seek(key, 0); }
    // lower_bound on the pair finds the first entry whose key is at least key, and among equal
    // keys the first whose recno is at least recno. For {("AB",3),("AB",7),("AC",1)}, Seek("AB",5)
    // lands on ("AB",7) and Seek("AB") lands on ("AB",3).
    Status Seek(std::string_view key, uint32_t recno) override {
        it_ = s_->lower_bound({std::string(key), recno});
        return Status::Ok();
    }
    Status Next() override {
        ++it_;
        return Status::Ok();
    }

private:
    const std::set<Entry>* s_;
    std::set<Entry>::const_iterator it_;
};

// Keeps one ordered set of (key, recno) pairs per tag, in the same order as defs, so a tag number
// from FindTag indexes both vectors.
class MapIndex : public CompoundIndex {
public:
    std::string path;
    std::vector<TagDefinition> defs;
    std::vector<std::set<Entry>> sets;

    const std::vector<TagDefinition>& tags() const override { return defs; }
    // Compares names ignoring ASCII case, and returns -1 when no tag matches.
    int FindTag(std::string_view name) const override {
        for (size_t i = 0; i < defs.size(); ++i) {
            if (EqualsIgnoringAsciiCase(defs[i].name, name)) return int(i);
        }
        return -1;
    }
    Status Insert(int tag, std::string_view key, uint32_t recno) override {
        // Inserting a pair that is already present leaves the set unchanged.
        sets[size_t(tag)].insert({std::string(key), recno});
        return Status::Ok();
    }
    Status Erase(int tag, std::string_view key, uint32_t recno) override {
        // Returns NotFound when that exact key and record pair is absent.
        return sets[size_t(tag)].erase({std::string(key), recno}) ? Status::Ok()
                                                                  : Status::NotFound("no entry");
    }
    std::unique_ptr<IndexIterator> NewIterator(int tag) override {
        return std::make_unique<MapIterator>(&sets[size_t(tag)]);
    }
    // Each flush rewrites the whole file from the sets.
    Status Flush() override { return Save(path, defs, sets); }
    Status Check() override { return Status::Ok(); }

    static Status Save(const std::string& path, const std::vector<TagDefinition>& defs,
                       const std::vector<std::set<Entry>>& sets) {
        // Writes to path.tmp and then renames it over path, so a failed write leaves the previous
        // file in place.
        std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
        // The layout is a header with the tag count; then, per tag, a name line, an expression
        // line and a "key_length count" line; then one line per entry made of the raw key bytes, a
        // space and the record number.
        out << "MAPIDX " << defs.size() << "\n";
        for (size_t i = 0; i < defs.size(); ++i) {
            out << defs[i].name << "\n" << defs[i].expression << "\n" << defs[i].key_length << " "
                << sets[i].size() << "\n";
            for (const auto& e : sets[i]) {
                // Key bytes are written raw with no length prefix, so Open reads exactly
                // key_length bytes per entry.
                out.write(e.first.data(), std::streamsize(e.first.size()));
                out << " " << e.second << "\n";
            }
        }
        out.close();
        if (!out) return Status::IoError("cannot write " + path);
        if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0) {
            return Status::IoError("cannot rename " + path);
        }
        return Status::Ok();
    }
};

}  // namespace

Status CompoundIndex::Build(const std::string& path, const std::vector<TagDefinition>& tags,
                            std::vector<std::vector<IndexEntry>> entries_per_tag) {
    std::vector<std::set<Entry>> sets(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        // entries_per_tag needs an element for each tag, and duplicate pairs collapse into one.
        for (auto& e : entries_per_tag[i]) sets[i].insert({e.key, e.recno});
    }
    return MapIndex::Save(path, tags, sets);
}

Status CompoundIndex::Open(const std::string& path, std::unique_ptr<CompoundIndex>* index) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::NotFound("no index " + path);
    std::string magic;
    size_t n = 0;
    // Rejects a bad header, and any file claiming more than 16 tags.
    if (!(in >> magic >> n) || magic != "MAPIDX" || n > 16) {
        return Status::Corruption(path + ": not an index");
    }
    // Skips the newline after the tag count so that getline reads the tag name.
    in.get();
    auto idx = std::make_unique<MapIndex>();
    idx->path = path;
    for (size_t i = 0; i < n; ++i) {
        TagDefinition d;
        size_t count = 0;
        if (!std::getline(in, d.name) || !std::getline(in, d.expression) ||
            !(in >> d.key_length >> count)) {
            return Status::Corruption(path + ": bad tag");
        }
        in.get();
        std::set<Entry> s;
        for (size_t k = 0; k < count; ++k) {
            // Reads exactly key_length bytes; the following >> then skips the separating space
            // before the record number.
            std::string key(d.key_length, ' ');
            uint32_t r = 0;
            if (!in.read(key.data(), d.key_length) || !(in >> r)) {
                return Status::Corruption(path + ": bad entry");
            }
            // Consumes the newline after the record number.
            in.get();
            s.insert({key, r});
        }
        idx->defs.push_back(d);
        idx->sets.push_back(std::move(s));
    }
    *index = std::move(idx);
    return Status::Ok();
}

}  // namespace zenolt::cdx
