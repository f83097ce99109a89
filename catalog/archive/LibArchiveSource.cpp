/*
 * Connects a libarchive read handle to a ByteSource through a SourceCursor. OpenFromSource
 * registers read, skip and seek callbacks that all receive the cursor, then opens the archive.
 * Every callback moves the cursor's pos, so libarchive's reads, skips and seeks share one
 * position, and the cursor must stay alive while the handle reads.
 */
#include "catalog/archive/LibArchiveSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace zenolt {
namespace {

la_ssize_t ReadCallback(struct archive*, void* data, const void** block) {
    auto* c = static_cast<SourceCursor*>(data);
    // Each read refills the cursor's own buffer from pos, so the block handed to libarchive stays
    // valid only until the next read overwrites it; a return of 0 tells libarchive the data has
    // ended.
    const size_t got = c->source->ReadAt(c->pos, c->buffer.size(), c->buffer.data());
    c->pos += got;
    *block = c->buffer.data();
    return la_ssize_t(got);
}

la_int64_t SkipCallback(struct archive*, void* data, la_int64_t request) {
    auto* c = static_cast<SourceCursor*>(data);
    if (request <= 0) return 0;
    // After a seek, pos may lie past the end; left is then 0 and the subtraction cannot wrap. For
    // example, size 100, pos 90 and request 50 skip 10.
    const uint64_t left = c->pos < c->source->size() ? c->source->size() - c->pos : 0;
    const uint64_t skip = std::min<uint64_t>(uint64_t(request), left);
    c->pos += skip;
    return la_int64_t(skip);
}

la_int64_t SeekCallback(struct archive*, void* data, la_int64_t offset, int whence) {
    auto* c = static_cast<SourceCursor*>(data);
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = la_int64_t(c->pos);
    if (whence == SEEK_END) base = la_int64_t(c->source->size());
    // Results below 0 or above INT64_MAX are refused; a seek past the end is accepted.
    if (offset < 0 && base + offset < 0) return ARCHIVE_FATAL;
    if (offset > 0 && base > INT64_MAX - offset) return ARCHIVE_FATAL;
    c->pos = uint64_t(base + offset);
    return la_int64_t(c->pos);
}

}  // namespace

int OpenFromSource(struct archive* a, SourceCursor* cursor) {
    archive_read_set_callback_data(a, cursor);
    archive_read_set_read_callback(a, ReadCallback);
    archive_read_set_skip_callback(a, SkipCallback);
    archive_read_set_seek_callback(a, SeekCallback);
    return archive_read_open1(a);
}

}  // namespace zenolt
