#pragma once
// Byte layout of a label layout file (.qr2). LayoutReader.cpp and LayoutWriter.cpp share it: each
// fixed block below is one table of fields (offset, type, member) that the reader decodes and the
// writer encodes, so an offset is written down once.
//
// File: word version (1026, 1027 or 1028), then records, each a word tag; tag 256 or the end of
// the file ends it. All numbers little-endian; text is Windows-1252 on disk and UTF-8 in memory.
//
//   tag  Len?  record                      tag  Len?  record
//     0  yes   fixed text element           55  yes   rich text (unreadable: no size known)
//     2  yes   expression element           56  yes   data rich text (unreadable, as 55)
//     3  yes   system data element          57  yes   lookup field definition (kept as bytes)
//     4  yes   shape element                58  yes   user block (Len bytes for the application)
//     5  yes   picture element             101  yes   band
//     6  yes   data picture element        102  yes   printer selection (kept as bytes)
//     7  yes   multi-line text element     254  yes   reserved block of Len <= 520 bytes
//     8  yes   calculated field (bytes)    255  yes   report and page setup
//     9  yes   data field text element     256  no    end of file
//    10  yes   field property (bytes)      503  no    rotated data field text element
//    50  yes   table definition (bytes)    504  no    file-name list element
//    53  yes   query filter (bytes)
//
// "Len" is a word after the tag giving the size of the record's fixed block (for 58 and 254 the
// whole payload). A fixed block is read into a zero-filled buffer of its full size, so a short Len
// leaves its last fields zero. A Len larger than the block of its kind is refused as a damaged
// file ("Error in reportfile"): nothing after it can be trusted to start where it should. The
// writer writes every block at its full size.
//
// Pieces outside the fixed blocks:
//   pstr      1 + n   length byte n, then n bytes (text longer than 255 bytes is cut, or written
//                     as consecutive pstr pieces where a record keeps a count of them)
//   FontRecord        the 11-byte block kFontFields, then pstr name; a name whose last byte is 0
//                     is n-1 bytes long and one charset byte follows
//
// Element record: tag, [word Len of the kind's block], ElementHeader, pstr hint, pstr name,
// [FontRecord], the kind's block (Len bytes), then the kind's tail:
//   0 label    pstr Caption
//   2 expr     the expression as word-counted pstr pieces (count at kExprLineCount; one piece
//              when the block is too short to hold the count), pstr Mask
//   3 sysdata  pstr Text
//   4 shape    -
//   5 image    pstr FileName; "\0name" instead: an embedded picture, int32 N + N bytes of BMP
//   6 dbimage  pstr DataField, [pstr data set name]
//   7 memo     the lines, pstr each (count at kMemoLineCount)
//   9 dbtext   pstr DataField, pstr Mask, [pstr data set name]
//   503, 504   - (no Len, no tail: the block is the whole record after the font)
// "[pstr data set name]" is there when the block's DataSetRef is kDataSetByName.
// ElementHeader: 1026 has a block of 59 bytes without a Len word; 1027 and 1028 a word HL, then
// HL (<= 69) bytes.
//
// Band record (101): Len + kBandFields block, pstr name, FontRecord, pstr hint; then a group band
// (special, type 5): Len + kGroupFields block (the expression's first 255 bytes at 0, the count of
// further pieces at kGroupPieceCount) and those pstr pieces; a sub-detail band (special, type 7):
// Len + kSubDetailFields block, [pstr data set name].
//
// Report record (255): Len + kReportFields block, [pstr data set name], word N + N pstr
// description, FontRecord, pstr hint, pstr that nothing reads (kept).
//
// Records kept as bytes (8, 10, 50, 53, 57, 102, 254): Len + block, and what follows it:
//   50 table    [pstr data set name] when the word at kTableDataSetRef is kDataSetByName
//   53 query    [pstr data set name] when the word at kQueryDataSetRef is; a pstr when the
//               block's last byte is not 0; word N + N pstr
//   57 lookup   [pstr data set name] when the word at kLookupDataSetRef is
//
// Field types in the tables (size in bytes, member type):
//   kByte     1    uint8_t
//   kBool     1    bool: written 0 or 1, any other byte reads true
//   kEnum     1    a one-byte enumeration; a byte past its last value reads as its fallback
//                  (EnumRange below)
//   kWord     2    uint16_t
//   kInt16    2    int16_t
//   kInt32    4    int32_t
//   kLocks    5    uint8_t[5], the editor's five locks
//   kExt      10   double, as an 80-bit extended float (Extended80.h)
//   kPstr256  256  std::string: a pstr inside a fixed block; bytes after the text are ignored

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

#include "labels/Extended80.h"
#include "labels/LayoutRecords.h"
#include "platform/Coding.h"

namespace zenolt::labels::format {

enum class FieldType : uint8_t {
    kByte,
    kBool,
    kEnum,
    kWord,
    kInt16,
    kInt32,
    kExt,
    kPstr256,
    kLocks
};
using enum FieldType;

constexpr size_t FieldSize(FieldType type) {
    switch (type) {
        case kByte:
        case kBool:
        case kEnum:
            return 1;
        case kWord:
        case kInt16:
            return 2;
        case kInt32:
            return 4;
        case kLocks:
            return 5;
        case kExt:
            return 10;
        case kPstr256:
            return 256;
    }
    return 0;
}

// The last value of a one-byte enumeration and what a larger byte reads as.
template <typename E>
struct EnumRange;
template <>
struct EnumRange<Alignment> {
    static constexpr uint8_t kLast = 2, kFallback = 0;
};
template <>
struct EnumRange<SystemData> {
    static constexpr uint8_t kLast = 6, kFallback = 0;
};
template <>
struct EnumRange<ShapeKind> {
    static constexpr uint8_t kLast = 5, kFallback = 0;
};
template <>
struct EnumRange<BandType> {
    static constexpr uint8_t kLast = 10, kFallback = 2;  // detail
};
template <>
struct EnumRange<Units> {
    static constexpr uint8_t kLast = 4, kFallback = 0;
};

// pstr256: the length byte is trusted only up to the 255 bytes of room.
std::string DecodePstr256(const uint8_t* p);
void EncodePstr256(uint8_t* p, const std::string& text);

// One field of a fixed block: where it is, its type on disk, and how it reaches its member.
template <typename R>
struct Field {
    uint16_t offset;
    FieldType type;
    void (*decode)(const uint8_t* at, R& record);
    void (*encode)(const R& record, uint8_t* at);
};

template <typename R>
struct BlockFormat {
    uint16_t size;
    std::span<const Field<R>> fields;  // in offset order
};

namespace detail {

template <typename M>
struct MemberOf;
template <typename C, typename T>
struct MemberOf<T C::*> {
    using Owner = C;
};

// The member at the end of a path of member pointers (a frame's colour inside a header).
template <auto First, auto... Rest, typename R>
constexpr auto& Resolve(R& record) {
    if constexpr (sizeof...(Rest) == 0) {
        return record.*First;
    } else {
        return Resolve<Rest...>(record.*First);
    }
}

template <FieldType T, typename M>
void DecodeValue(const uint8_t* at, M& m) {
    if constexpr (T == kByte) {
        static_assert(std::is_same_v<M, uint8_t>);
        m = at[0];
    } else if constexpr (T == kBool) {
        static_assert(std::is_same_v<M, bool>);
        m = at[0] != 0;
    } else if constexpr (T == kEnum) {
        static_assert(std::is_enum_v<M> && sizeof(M) == 1);
        using Range = EnumRange<M>;
        m = static_cast<M>(at[0] > Range::kLast ? Range::kFallback : at[0]);
    } else if constexpr (T == kWord) {
        static_assert(std::is_same_v<M, uint16_t>);
        m = DecodeLE16(at);
    } else if constexpr (T == kInt16) {
        static_assert(std::is_same_v<M, int16_t>);
        m = int16_t(DecodeLE16(at));
    } else if constexpr (T == kInt32) {
        static_assert(std::is_same_v<M, int32_t>);
        m = int32_t(DecodeLE32(at));
    } else if constexpr (T == kExt) {
        static_assert(std::is_same_v<M, double>);
        m = DecodeExtended80(at);
    } else if constexpr (T == kPstr256) {
        static_assert(std::is_same_v<M, std::string>);
        m = DecodePstr256(at);
    } else {
        static_assert(T == kLocks && std::is_same_v<M, uint8_t[5]>);
        std::memcpy(m, at, 5);
    }
}

template <FieldType T, typename M>
void EncodeValue(const M& m, uint8_t* at) {
    if constexpr (T == kByte) {
        static_assert(std::is_same_v<M, uint8_t>);
        at[0] = m;
    } else if constexpr (T == kBool) {
        static_assert(std::is_same_v<M, bool>);
        at[0] = m ? 1 : 0;
    } else if constexpr (T == kEnum) {
        static_assert(std::is_enum_v<M> && sizeof(M) == 1);
        at[0] = uint8_t(m);
    } else if constexpr (T == kWord) {
        static_assert(std::is_same_v<M, uint16_t>);
        EncodeLE16(at, m);
    } else if constexpr (T == kInt16) {
        static_assert(std::is_same_v<M, int16_t>);
        EncodeLE16(at, uint16_t(m));
    } else if constexpr (T == kInt32) {
        static_assert(std::is_same_v<M, int32_t>);
        EncodeLE32(at, uint32_t(m));
    } else if constexpr (T == kExt) {
        static_assert(std::is_same_v<M, double>);
        EncodeExtended80(at, m);
    } else if constexpr (T == kPstr256) {
        static_assert(std::is_same_v<M, std::string>);
        EncodePstr256(at, m);
    } else {
        static_assert(T == kLocks && std::is_same_v<M, uint8_t[5]>);
        std::memcpy(at, m, 5);
    }
}

template <FieldType T, auto... Path, typename R>
void Decode(const uint8_t* at, R& record) {
    DecodeValue<T>(at, Resolve<Path...>(record));
}
template <FieldType T, auto... Path, typename R>
void Encode(const R& record, uint8_t* at) {
    EncodeValue<T>(Resolve<Path...>(record), at);
}

}  // namespace detail

// A table row: offset, type on disk, then the member (or a path of members) it holds.
template <uint16_t Offset, FieldType T, auto First, auto... Rest>
inline constexpr Field<typename detail::MemberOf<decltype(First)>::Owner> F = {
    Offset, T, &detail::Decode<T, First, Rest...>, &detail::Encode<T, First, Rest...>};

// Fields in offset order, none overlapping another or running past the block.
template <typename R>
constexpr bool FieldsFit(const BlockFormat<R>& block) {
    size_t end = 0;
    for (const Field<R>& f : block.fields) {
        if (f.offset < end) return false;
        end = f.offset + FieldSize(f.type);
    }
    return end <= block.size;
}

template <typename R>
void DecodeBlock(const BlockFormat<R>& format, const uint8_t* block, R* record) {
    for (const Field<R>& f : format.fields) f.decode(block + f.offset, *record);
}
template <typename R>
void EncodeBlock(const BlockFormat<R>& format, const R& record, uint8_t* block) {
    for (const Field<R>& f : format.fields) f.encode(record, block + f.offset);
}

using E = LayoutElement;
using H = ElementHeader;
using B = LayoutBand;
using S = LayoutReportSetup;
using Fr = LayoutFrame;

// The tables are offset tables: one field a line, aligned by hand.
// clang-format off
// FontRecord: 11 bytes, then the pstr name at 11.
inline constexpr Field<LayoutFont> kFontFields[] = {
    F<0,  kInt32, &LayoutFont::color>,
    F<4,  kInt16, &LayoutFont::height>,
    F<6,  kByte,  &LayoutFont::pitch>,
    F<7,  kInt16, &LayoutFont::size>,
    F<9,  kByte,  &LayoutFont::style>,
    F<10, kByte,  &LayoutFont::unused>,
};
inline constexpr BlockFormat<LayoutFont> kFontBlock{11, kFontFields};

// ElementHeader: 69 bytes; version 1026 stores its first 59.
inline constexpr size_t kHeader1026 = 59;
inline constexpr Field<H> kHeaderFields[] = {
    F<0,  kWord,  &H::band_num>,
    F<2,  kBool,  &H::enabled>,
    F<3,  kExt,   &H::top>,
    F<13, kExt,   &H::left>,
    F<23, kExt,   &H::width>,
    F<33, kExt,   &H::height>,
    F<43, kInt32, &H::frame, &Fr::color>,
    F<47, kBool,  &H::frame, &Fr::bottom>,
    F<48, kBool,  &H::frame, &Fr::left>,
    F<49, kByte,  &H::frame, &Fr::style>,  // pen style
    F<50, kBool,  &H::frame, &Fr::right>,
    F<51, kBool,  &H::frame, &Fr::top>,
    F<52, kInt16, &H::frame, &Fr::width>,
    F<54, kLocks, &H::locks>,
    F<59, kBool,  &H::stretch_height_with_band>,
    F<60, kBool,  &H::fix_bottom_position>,
    F<61, kInt32, &H::tag>,
    F<65, kInt32, &H::group_id>,
};
inline constexpr BlockFormat<H> kHeaderBlock{69, kHeaderFields};

// 0 fixed text.
inline constexpr Field<E> kLabelFields[] = {
    F<0,  kEnum,  &E::alignment>,
    F<1,  kBool,  &E::align_to_band>,
    F<2,  kBool,  &E::auto_size>,
    F<3,  kBool,  &E::auto_stretch>,
    F<4,  kInt32, &E::color>,
    F<8,  kBool,  &E::parent_font>,
    F<9,  kBool,  &E::word_wrap>,
    F<10, kBool,  &E::transparent>,
    F<11, kWord,  &E::degree>,
};
inline constexpr BlockFormat<E> kLabelBlock{13, kLabelFields};

// 2 expression; the word at 16 counts the expression's pstr pieces.
inline constexpr size_t kExprLineCount = 16;
inline constexpr Field<E> kExprFields[] = {
    F<0,  kEnum,  &E::alignment>,
    F<1,  kBool,  &E::align_to_band>,
    F<2,  kBool,  &E::auto_size>,
    F<3,  kBool,  &E::auto_stretch>,
    F<4,  kInt32, &E::color>,
    F<8,  kWord,  &E::master>,
    F<10, kBool,  &E::reset_after_print>,
    F<11, kBool,  &E::parent_font>,
    F<12, kBool,  &E::transparent>,
    F<13, kBool,  &E::word_wrap>,
    F<14, kWord,  &E::degree>,
};
inline constexpr BlockFormat<E> kExprBlock{18, kExprFields};

// 3 system data.
inline constexpr Field<E> kSysDataFields[] = {
    F<0, kEnum,  &E::alignment>,
    F<1, kBool,  &E::align_to_band>,
    F<2, kBool,  &E::auto_size>,
    F<3, kInt32, &E::color>,
    F<7, kBool,  &E::transparent>,
    F<8, kEnum,  &E::system_data>,
    F<9, kBool,  &E::parent_font>,
};
inline constexpr BlockFormat<E> kSysDataBlock{10, kSysDataFields};

// 4 shape.
inline constexpr Field<E> kShapeFields[] = {
    F<0,  kInt32, &E::brush_color>,
    F<4,  kByte,  &E::brush_style>,
    F<5,  kInt32, &E::pen_color>,
    F<9,  kByte,  &E::pen_mode>,
    F<10, kByte,  &E::pen_style>,
    F<11, kInt16, &E::pen_width>,
    F<13, kEnum,  &E::shape>,
};
inline constexpr BlockFormat<E> kShapeBlock{14, kShapeFields};

// 5 picture.
inline constexpr Field<E> kImageFields[] = {
    F<0, kBool, &E::auto_size>,
    F<1, kBool, &E::center>,
    F<2, kBool, &E::stretch>,
};
inline constexpr BlockFormat<E> kImageBlock{3, kImageFields};

// 6 data picture.
inline constexpr Field<E> kDBImageFields[] = {
    F<0, kBool, &E::center>,
    F<1, kBool, &E::stretch>,
    F<2, kWord, &E::data_set_ref>,
};
inline constexpr BlockFormat<E> kDBImageBlock{4, kDBImageFields};

// 7 multi-line text; the word at 11 counts the lines.
inline constexpr size_t kMemoLineCount = 11;
inline constexpr Field<E> kMemoFields[] = {
    F<0,  kEnum,  &E::alignment>,
    F<1,  kBool,  &E::align_to_band>,
    F<2,  kBool,  &E::auto_size>,
    F<3,  kBool,  &E::auto_stretch>,
    F<4,  kInt32, &E::color>,
    F<8,  kBool,  &E::transparent>,
    F<9,  kBool,  &E::word_wrap>,
    F<10, kBool,  &E::parent_font>,
};
inline constexpr BlockFormat<E> kMemoBlock{15, kMemoFields};

// 9 data field text.
inline constexpr Field<E> kDBTextFields[] = {
    F<0,  kEnum,  &E::alignment>,
    F<1,  kBool,  &E::align_to_band>,
    F<2,  kBool,  &E::auto_size>,
    F<3,  kBool,  &E::auto_stretch>,
    F<4,  kInt32, &E::color>,
    F<8,  kWord,  &E::data_set_ref>,
    F<10, kBool,  &E::parent_font>,
    F<11, kBool,  &E::transparent>,
    F<12, kBool,  &E::word_wrap>,
    F<13, kBool,  &E::suppress_repeated>,
    F<14, kBool,  &E::reprint_on_new_page>,
    F<15, kBool,  &E::blank_if_zero>,
    F<16, kBool,  &E::reprint_on_new_group>,
};
inline constexpr BlockFormat<E> kDBTextBlock{17, kDBTextFields};

// 503 rotated data field text.
inline constexpr Field<E> kRotateFields[] = {
    F<0,   kInt32,   &E::escapement>,
    F<4,   kBool,    &E::align_to_band>,
    F<5,   kBool,    &E::transparent>,
    F<6,   kPstr256, &E::mask>,
    F<262, kWord,    &E::data_set_ref>,
    F<264, kPstr256, &E::data_field>,
    F<520, kEnum,    &E::alignment>,
    F<521, kBool,    &E::auto_stretch>,
    F<522, kPstr256, &E::text>,
    F<778, kInt32,   &E::color>,
    F<782, kPstr256, &E::data_set_name>,
};
inline constexpr BlockFormat<E> kRotateBlock{1038, kRotateFields};

// 504 file-name list.
inline constexpr Field<E> kFileRectFields[] = {
    F<0,   kEnum,    &E::alignment>,
    F<1,   kBool,    &E::align_to_band>,
    F<2,   kBool,    &E::transparent>,
    F<3,   kWord,    &E::data_set_ref>,
    F<5,   kPstr256, &E::text>,
    F<261, kInt32,   &E::color>,
    F<265, kPstr256, &E::data_set_name>,
};
inline constexpr BlockFormat<E> kFileRectBlock{521, kFileRectFields};

// An element kind: its block, whether a Len word precedes the header, whether a FontRecord
// follows the name.
struct ElementFormat {
    uint16_t tag;
    bool has_len;
    bool has_font;
    BlockFormat<E> block;
};
inline constexpr ElementFormat kElementFormats[] = {
    {kTagLabel, true, true, kLabelBlock},
    {kTagExpr, true, true, kExprBlock},
    {kTagSysData, true, true, kSysDataBlock},
    {kTagShape, true, false, kShapeBlock},
    {kTagImage, true, false, kImageBlock},
    {kTagDBImage, true, false, kDBImageBlock},
    {kTagMemo, true, true, kMemoBlock},
    {kTagDBText, true, true, kDBTextBlock},
    {kTagDBRotateLabel, false, true, kRotateBlock},
    {kTagDBFileRectangle, false, true, kFileRectBlock},
};
// nullptr when the tag is not an element's.
const ElementFormat* FindElementFormat(uint16_t tag);

// 101 band.
inline constexpr Field<B> kBandFields[] = {
    F<0,   kWord,    &B::band_num>,
    F<2,   kBool,    &B::align_to_bottom>,
    F<3,   kBool,    &B::special>,
    F<4,   kEnum,    &B::band_type>,
    F<5,   kLocks,   &B::locks>,  // 10 unused
    F<11,  kInt32,   &B::color>,
    F<15,  kBool,    &B::enabled>,
    F<16,  kWord,    &B::end_page_num>,
    F<18,  kBool,    &B::force_new_column>,
    F<19,  kBool,    &B::force_new_page>,
    F<20,  kInt32,   &B::frame, &Fr::color>,
    F<24,  kBool,    &B::frame, &Fr::bottom>,
    F<25,  kBool,    &B::frame, &Fr::left>,
    F<26,  kBool,    &B::frame, &Fr::right>,
    F<27,  kBool,    &B::frame, &Fr::top>,
    F<28,  kByte,    &B::frame, &Fr::style>,
    F<29,  kInt16,   &B::frame, &Fr::width>,
    F<31,  kExt,     &B::height>,
    F<41,  kExt,     &B::width>,
    F<51,  kWord,    &B::child_band_num>,
    F<53,  kBool,    &B::not_on_first_page>,
    F<54,  kWord,    &B::start_page_num>,
    F<56,  kWord,    &B::page_step>,  // 58 unused
    F<60,  kPstr256, &B::expression>,
    F<316, kBool,    &B::not_on_last_page>,
    F<317, kWord,    &B::parent_band_num>,
};
inline constexpr BlockFormat<B> kBandBlock{321, kBandFields};

// Group band block; the word at 260 counts the expression's further pstr pieces.
inline constexpr size_t kGroupPieceCount = 260;
inline constexpr Field<B> kGroupFields[] = {
    F<0,   kPstr256, &B::group_expression>,
    F<256, kWord,    &B::footer_band_num>,
    F<258, kWord,    &B::master_band_num>,
};
inline constexpr BlockFormat<B> kGroupBlock{262, kGroupFields};

// Sub-detail band block.
inline constexpr Field<B> kSubDetailFields[] = {
    F<0, kWord, &B::data_set_ref>,
    F<2, kWord, &B::footer_band_num>,
    F<4, kWord, &B::header_band_num>,
    F<6, kWord, &B::master_band_num>,
    F<8, kBool, &B::print_if_empty>,
    F<9, kByte, &B::band_options>,
};
inline constexpr BlockFormat<B> kSubDetailBlock{10, kSubDetailFields};

// 255 report and page setup.
inline constexpr Field<S> kReportFields[] = {
    F<0,   kWord,    &S::data_set_ref>,
    F<2,   kInt32,   &S::frame, &Fr::color>,
    F<6,   kBool,    &S::frame, &Fr::bottom>,
    F<7,   kBool,    &S::frame, &Fr::left>,
    F<8,   kBool,    &S::frame, &Fr::right>,
    F<9,   kBool,    &S::frame, &Fr::top>,
    F<10,  kByte,    &S::frame, &Fr::style>,
    F<11,  kInt16,   &S::frame, &Fr::width>,
    F<13,  kByte,    &S::options>,
    F<14,  kExt,     &S::bottom_margin>,
    F<24,  kWord,    &S::columns>,
    F<26,  kExt,     &S::column_space>,
    F<36,  kExt,     &S::left_margin>,
    F<46,  kExt,     &S::length>,
    F<56,  kByte,    &S::orientation>,
    F<57,  kByte,    &S::paper_size>,
    F<58,  kExt,     &S::right_margin>,
    F<68,  kBool,    &S::ruler>,
    F<69,  kExt,     &S::top_margin>,
    F<79,  kExt,     &S::width>,
    F<89,  kWord,    &S::copies>,
    F<91,  kBool,    &S::duplex>,
    F<92,  kByte,    &S::output_bin>,
    F<93,  kPstr256, &S::title>,
    F<349, kBool,    &S::show_progress>,
    F<350, kBool,    &S::snap_to_grid>,
    F<351, kEnum,    &S::units>,
    F<352, kInt32,   &S::zoom>,
};
inline constexpr BlockFormat<S> kReportBlock{356, kReportFields};

// clang-format on

// Blocks of the records kept as bytes, and the words the reader looks at to find their ends.
inline constexpr size_t kCalcFieldBlock = 1029;
inline constexpr size_t kFieldPropertyBlock = 771;
inline constexpr size_t kTableBlock = 1542;
inline constexpr size_t kTableDataSetRef = 1282;
inline constexpr size_t kQueryBlock = 523;
inline constexpr size_t kQueryDataSetRef = 514;
inline constexpr size_t kLookupBlock = 1543;
inline constexpr size_t kLookupDataSetRef = 1029;
inline constexpr size_t kPrinterBlock = 262;
inline constexpr size_t kReservedMax = 520;

// Nothing in a table overlaps its neighbour or a count word the reader and writer handle.
template <typename R>
constexpr bool Free(const BlockFormat<R>& block, size_t offset, size_t size) {
    for (const Field<R>& f : block.fields) {
        if (f.offset < offset + size && offset < f.offset + FieldSize(f.type)) return false;
    }
    return offset + size <= block.size;
}
static_assert(FieldsFit(kFontBlock) && FieldsFit(kHeaderBlock));
static_assert(FieldsFit(kBandBlock) && FieldsFit(kSubDetailBlock) && FieldsFit(kReportBlock));
static_assert(FieldsFit(kGroupBlock) && Free(kGroupBlock, kGroupPieceCount, 2));
static_assert(Free(kExprBlock, kExprLineCount, 2) && Free(kMemoBlock, kMemoLineCount, 2));
static_assert([] {
    for (const ElementFormat& f : kElementFormats) {
        if (!FieldsFit(f.block)) return false;
    }
    return true;
}());

}  // namespace zenolt::labels::format
