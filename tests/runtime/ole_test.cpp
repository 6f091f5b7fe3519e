// OLE 1.0 objects: reading, writing, the EmbeddedObject record, and conversion through the
// stand-in recognition library and graphics filters built beside this program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pvx/runtime.h"
#include "record_text.h"
#include "sibling_fixture.h"
#include "test_filter.h"

namespace {

using recordtext::Record;
using siblingtest::Captured;
using siblingtest::Hex;
using siblingtest::Le16;
using siblingtest::Le32;
using siblingtest::OpenStreams;
using siblingtest::RunFromIn;
using siblingtest::Scratch;
namespace fs = std::filesystem;

// Builds a length-prefixed name whose count includes the closing NUL, so Name("C") is 2, 'C', NUL
// and Name("") is 1 followed by a lone NUL, five bytes in all. Cases that want a name without its
// NUL spell out the Le32 count by hand.
std::string Name(const std::string& text) {
    return Le32(static_cast<uint32_t>(text.size() + 1)) + text + '\0';
}

// The count covers just the bytes given, with no terminator, so Data("") is four zero bytes and
// nothing else.
std::string Data(const std::string& bytes) {
    return Le32(static_cast<uint32_t>(bytes.size())) + bytes;
}

// Eight bytes, version before kind. The damaged cases rely on that size when they cut a head off
// with substr(8) and put another in its place.
std::string Head(uint32_t kind, uint32_t version = 0x0501) {
    return Le32(version) + Le32(kind);
}

// A presentation is itself an object with a head, so its absence is still written: a head of kind
// 0, eight bytes, with nothing after it.
std::string NoPresentation() {
    return Head(0);
}

// The extents occur twice, as 32-bit fields of the presentation and as 16-bit fields in the header
// in front of the metafile. The data count covers that header too: for "meta" it is 8 + 4 = 12.
std::string MetafilePict(const std::string& metafile, uint32_t width = 1440,
                         uint32_t height = 720) {
    std::string header = Le16(8) + Le16(width) + Le16(height) + Le16(0);  // mm, extents, handle
    return Head(5) + Name("METAFILEPICT") + Le32(width) + Le32(height) + Data(header + metafile);
}

// The native data comes before the presentation, and the presentation must be a complete encoded
// object, head included, because the reader takes it as a nested object.
std::string Embedded(const std::string& native, const std::string& presentation) {
    return Head(2) + Name("Paint.Picture") + Name("topic") + Name("item") + Data(native) +
           presentation;
}

// The file takes the place of the topic. A link has a network name and three numbers where an
// embedded object has its native data, which is why the linked case expects a native size of 0.
std::string Linked(const std::string& file, const std::string& presentation) {
    return Head(1) + Name("Word.Document") + Name(file) + Name("item") + Name("\\\\server") +
           Le16(1) + Le16(2) + Le32(3) + presentation;
}

// The run's byte source over a string.
struct StringSource {
    // Source() returns a lambda holding this, so the StringSource must outlive every read through
    // it. The position lives in the struct, not in the lambda, so a second Source() goes on where
    // the first stopped. The cast to unsigned char keeps a byte 0xFF apart from the -1 that marks
    // the end.
    explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
    pvx::ByteSource Source() {
        return
            [this] { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : -1; };
    }
    std::string bytes_;
    size_t at_ = 0;
};

// Gathers what the writer passes to its byte sink, one call for each byte, so that a tree can be
// compared with the bytes it was read from.
std::string WriteBinary(const pvx::OleObject& tree) {
    std::string out;
    pvx::OleObjectWriteBinary(tree, [&](int b) { out.push_back(static_cast<char>(b)); });
    return out;
}

TEST(OleObjects, EachKindReadsBackByteForByte) {
    std::string pict = MetafilePict(siblingtest::PlainMetafile());
    // A presentation whose class is not one of the picture formats has a zero and then a format
    // name where the others have width and height. Its expected extents are therefore 0.
    std::string named_format =
        Head(5) + Name("Package") + Le32(0) + Name("Native Format") + Data("xyz");
    // The last three numbers are the presentation's width and height and the count of native
    // bytes; a part the object lacks is expected as 0.
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
        const char* class_name;
        uint32_t width, height, native;
    } cases[] = {
        {"embedded with a metafile picture", Embedded(std::string(3000, 'n'), pict), 2,
         "Paint.Picture", 1440, 720, 3000},
        {"embedded without presentation", Embedded("abc", NoPresentation()), 2, "Paint.Picture", 0,
         0, 3},
        {"linked", Linked("sub.doc", pict), 1, "Word.Document", 1440, 720, 0},
        {"static picture", Head(3) + Name("DIB") + Le32(10) + Le32(20) + Data("bits"), 3, "DIB", 10,
         20, 0},
        {"a presentation with a format name", named_format, 5, "Package", 0, 0, 0},
        {"the old version",
         Head(2, 0x0201) + Name("C") + Name("") + Name("") + Data("") + NoPresentation(), 2, "C", 0,
         0, 0},
        {"names without their NUL",
         Head(2) + Le32(1) + "C" + Le32(0) + Le32(0) + Data("") + NoPresentation(), 2, "C", 0, 0,
         0},
    };
    for (const Case& c : cases) {
        // An ASSERT returns from the lambda alone, so a case that fails to read does not stop the
        // cases after it.
        testfilter::RunInside([&](int, char**) {
            StringSource source(c.bytes);
            // The limit is the exact length of the object, so a reader that counted even one byte
            // too many against it would refuse these cases.
            pvx::OleObjectPtr tree = pvx::OleObjectReadBinary(source.Source(), c.bytes.size());
            ASSERT_NE(tree, nullptr) << c.name;
            EXPECT_EQ(pvx::OleObjectKind(tree.get()), c.kind) << c.name;
            EXPECT_STREQ(pvx::OleObjectClassName(tree.get()), c.class_name) << c.name;
            EXPECT_EQ(pvx::OlePresentationWidth(tree.get()), c.width) << c.name;
            EXPECT_EQ(pvx::OlePresentationHeight(tree.get()), c.height) << c.name;
            EXPECT_EQ(pvx::OleNativeSize(tree.get()), c.native) << c.name;
            // The computed size must match the encoded length also for names that came without a
            // NUL. The tree therefore has to keep each name as it was read, and not add a
            // terminator that the source did not have.
            EXPECT_EQ(pvx::OleObjectSize(*tree), c.bytes.size()) << c.name;
            // Writing leaves the data in place: a second write gives the same bytes.
            EXPECT_EQ(WriteBinary(*tree), c.bytes) << c.name;
            EXPECT_EQ(WriteBinary(*tree), c.bytes) << c.name;
        });
    }
}

TEST(OleObjects, TheSizeOfAnEmbeddedObjectCountsNamesDataAndPresentation) {
    testfilter::RunInside([](int, char**) {
        std::string pict = MetafilePict("meta");
        std::string bytes = Embedded("native", pict);
        StringSource source(bytes);
        auto tree = pvx::OleObjectReadBinary(source.Source());
        ASSERT_NE(tree, nullptr);
        // The sizes of the stored names include their NULs: 14 + 6 + 5 = 25 here. The accessors
        // checked below still give plain C strings.
        uint64_t names = tree->class_name.size() + tree->topic.size() + tree->item.size();
        // The 24 is the head of 8, three name counts of 4 and the data count of 4; the 6 is
        // "native". With names of 25 and a presentation of 49 bytes the object takes 104.
        EXPECT_EQ(pvx::OleObjectSize(*tree), 24 + names + 6 + pict.size());
        EXPECT_STREQ(pvx::OleObjectTopic(tree.get()), "topic");
        EXPECT_STREQ(pvx::OleObjectItem(tree.get()), "item");
        EXPECT_EQ(pvx::OleObjectIsLinked(tree.get()), 0);
        // A null object gives -1, which keeps "no object" apart from the 0 of an object that is
        // not linked. The kind has no such extra value and gives 0.
        EXPECT_EQ(pvx::OleObjectIsLinked(nullptr), -1);
        EXPECT_EQ(pvx::OleObjectKind(nullptr), 0);
    });
}

TEST(OleObjects, DamagedObjectsAreRefused) {
    std::string good = Embedded("native", MetafilePict("meta"));
    // Twenty embedded objects, each the presentation of the one before, closed by an empty
    // presentation. The bytes are well formed throughout, so only the nesting can be the reason
    // for refusing them.
    std::string deep;
    for (int i = 0; i < 20; ++i)
        deep += Head(2) + Name("C") + Name("") + Name("") + Data("");
    deep += NoPresentation();
    struct Case {
        const char* name;
        std::string bytes;
        // The limit given to the reader, which can be smaller than the text. In the case with 40,
        // the head and the three names take 24 bytes and the count 4, leaving 12 for data that
        // claims 1 << 30. Cases with kOleUnbounded have to be refused without the help of a limit.
        uint64_t available;
    } cases[] = {
        {"a bad version", Head(2, 0x0300) + good.substr(8), pvx::kOleUnbounded},
        {"a name longer than the object", Head(2) + Le32(1000) + "abc", 11},
        {"a name longer than any name", Head(2) + Le32(0xFFFFFFF0) + "abc", pvx::kOleUnbounded},
        {"data longer than the object", Head(2) + Name("C") + Name("") + Name("") + Le32(1 << 30),
         40},
        {"data past the end of the source",
         Head(2) + Name("C") + Name("") + Name("") + Le32(50) + "x", pvx::kOleUnbounded},
        {"nesting too deep", deep, pvx::kOleUnbounded},
        {"an object of no known kind", Head(4), pvx::kOleUnbounded},
        {"nothing", "", pvx::kOleUnbounded},
    };
    for (const Case& c : cases) {
        testfilter::RunInside([&](int, char**) {
            StringSource source(c.bytes);
            EXPECT_EQ(pvx::OleObjectReadBinary(source.Source(), c.available), nullptr) << c.name;
        });
    }
    // Every prefix of a good object is refused, and no queue it made stays behind.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        testfilter::RunInside([&](int, char**) {
            StringSource source(good.substr(0, cut));
            EXPECT_EQ(pvx::OleObjectReadBinary(source.Source()), nullptr) << cut;
            // The number returned is the evidence: a queue still held by the failed read would
            // occupy number 0, and this call would get another one.
            int queue = pvx::QueueNew(16);
            EXPECT_EQ(queue, 0) << cut << ": the queues of the failed read were freed";
        });
    }
}

TEST(OleObjects, AnUnknownPresentationKindIsAWarningAndEndsTheObject) {
    // Starts at a value that no check accepts, so a lambda that ends early at its ASSERT also
    // fails the comparison after the run.
    int recorded = -1;
    int result = testfilter::RunInside([&](int, char**) {
        // Kind 7 is not one the reader knows. The text after its head shows that the rest of the
        // source is not needed for the read to succeed.
        std::string bytes = Embedded("abc", Head(7) + "trailing");
        StringSource source(bytes);
        auto tree = pvx::OleObjectReadBinary(source.Source());
        ASSERT_NE(tree, nullptr);
        // The embedded object survives with its native data, and the presentation is replaced by
        // an object of kind none. That differs from an unknown kind at the top level, where the
        // whole read gives null.
        EXPECT_EQ(pvx::OleObjectKind(tree->presentation.get()), pvx::kOleNone);
        EXPECT_EQ(pvx::OleNativeSize(tree.get()), 3u);
        // The recorded code belongs to the run, so it is taken before the lambda ends. The result
        // of 0 below shows that a recorded 5 does not become the return value of the run.
        recorded = pvx::RecordedExitCode();
    });
    EXPECT_EQ(recorded, 5);
    EXPECT_EQ(result, 0);
}

TEST(OleObjects, ALinkedObjectsFileIsADependentFile) {
    Scratch s;
    // Reading the object is enough to list its file; nothing here converts it or opens sub.doc,
    // which does not exist in the scratch directory.
    RunFromIn(s, {"/RL=" + s.Path("deps.lst")}, [&](int, char**) {
        std::string bytes = Linked("sub.doc", NoPresentation());
        StringSource source(bytes);
        ASSERT_NE(pvx::OleObjectReadBinary(source.Source()), nullptr);
    });
    // The length is given because the text holds a NUL, at which a plain literal would end: 7 for
    // the name, 1 for the NUL, 3 for "ole" and 2 for the line end make 13.
    EXPECT_EQ(testfilter::ReadFile(s.Path("deps.lst")), std::string("sub.doc\0ole\r\n", 13));
}

// Each value is followed by the field separator, the last one too, so the hex text can be appended
// directly as the next field. The first value is the count of those after it.
std::string Placement(std::initializer_list<const char*> values) {
    std::string p;
    for (const char* v : values)
        p += std::string(v) + "\x1F";
    return p;
}

TEST(OleRecords, TheEmbeddedObjectRecordCarriesPlacementAndHexBytes) {
    std::string bytes = Embedded("native", MetafilePict("meta"));
    std::string record;
    testfilter::RunInside([&](int, char**) {
        StringSource source(bytes);
        auto tree = pvx::OleObjectReadBinary(source.Source());
        ASSERT_NE(tree, nullptr);
        pvx::OlePlacement placement;
        // The -1 and the 70000 are there to show how values outside 16 bits are written: only the
        // low 16 bits are kept, unsigned, so they become 65535 and 70000 - 65536 = 4464.
        placement.values = {8, 1440, 720, -1, 70000, 1000, 1000, 1440, 1440};
        pvx::OleObjectWriteCode(*tree, placement,
                                [&](int b) { record.push_back(static_cast<char>(b)); });
    });
    // The leading "9" counts the placement values. The object follows as a single field of hex
    // digits, holding the same bytes that WriteBinary would give.
    EXPECT_EQ(record, Record("OLE", {"9", "8", "1440", "720", "65535", "4464", "1000", "1000",
                                     "1440", "1440", Hex(bytes).c_str()}));
}

TEST(OleRecords, ThePlacementReadsBackWithItsDefaults) {
    std::string bytes = Embedded("native", MetafilePict("meta"));
    // Hex gives upper-case digits; the copy is lowered so that one case can show that the reader
    // takes both. The cast is needed because tolower is undefined for negative char values.
    std::string lower = Hex(bytes);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::string params;
        bool reads;
        // What the nine values must be after the read. Values left out of the record come from the
        // defaults 1000, 1000, 1440, 1440 for the last four, so a record with seven values takes
        // only the final two from them. A stored 65535 stays 65535 and does not turn back into -1.
        std::array<int32_t, 9> placement;
    } cases[] = {
        {"nine values",
         Placement({"9", "8", "1440", "720", "65535", "4464", "1", "2", "3", "4"}) + Hex(bytes),
         true,
         {8, 1440, 720, 65535, 4464, 1, 2, 3, 4}},
        {"five values",
         Placement({"5", "8", "1440", "720", "720", "360"}) + Hex(bytes),
         true,
         {8, 1440, 720, 720, 360, 1000, 1000, 1440, 1440}},
        {"seven values",
         Placement({"7", "8", "1", "2", "3", "4", "5", "6"}) + Hex(bytes),
         true,
         {8, 1, 2, 3, 4, 5, 6, 1440, 1440}},
        {"values beyond the ninth are dropped",
         Placement({"11", "8", "1", "2", "3", "4", "5", "6", "7", "8", "98", "99"}) + Hex(bytes),
         true,
         {8, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"lower-case digits",
         Placement({"5", "8", "1", "2", "3", "4"}) + lower,
         true,
         {8, 1, 2, 3, 4, 1000, 1000, 1440, 1440}},
        {"fewer than five", Placement({"4", "8", "1", "2", "3"}) + Hex(bytes), false, {}},
        {"the hex text ends early",
         Placement({"5", "8", "1", "2", "3", "4"}) + Hex(bytes).substr(0, 40),
         false,
         {}},
    };
    for (const Case& c : cases) {
        testfilter::RunInside([&](int, char**) {
            // The input starts at the first parameter, without the code that opens a record,
            // because OleObjectReadHex expects that code to have been read already. The two bytes
            // added here end the last field and the record.
            OpenStreams(c.params + "\x1F\x1E");
            pvx::OlePlacement placement;
            auto tree = pvx::OleObjectReadHex(placement);
            ASSERT_EQ(tree != nullptr, c.reads) << c.name;
            // A refused record has neither a tree to write nor a placement to compare. One is
            // refused for having four values; the other has 40 digits, just 20 bytes, and so ends
            // inside the class name.
            if (!c.reads) return;
            EXPECT_EQ(placement.values, c.placement) << c.name;
            EXPECT_EQ(WriteBinary(*tree), bytes) << c.name;
            // The reader stops before the end of the record and leaves it to CodeSkip, as a caller
            // that handles codes would do. Nothing may remain after that.
            pvx::CodeSkip();
            EXPECT_EQ(siblingtest::UnreadInput(), "") << c.name << ": the record's end is left";
        });
    }
}

TEST(OleRecords, AWrittenRecordReadsBackAsTheSameObject) {
    std::string bytes = Linked("file.txt", MetafilePict(siblingtest::PlainMetafile()));
    testfilter::RunInside([&](int, char**) {
        StringSource source(bytes);
        auto tree = pvx::OleObjectReadBinary(source.Source());
        ASSERT_NE(tree, nullptr);
        pvx::OlePlacement placement;
        // All values fit in 16 bits, so the record can give them back unchanged, and they differ
        // from the defaults, so a value that was not read would show.
        placement.values = {8, 1, 2, 3, 4, 5, 6, 7, 8};
        std::string record;
        pvx::OleObjectWriteCode(*tree, placement,
                                [&](int b) { record.push_back(static_cast<char>(b)); });
        OpenStreams(record);
        // This call takes the opening code off the input and has to come first: OleObjectReadHex
        // starts at the parameters.
        ASSERT_EQ(pvx::CodeRead(), pvx::codes::EmbeddedObject);
        pvx::OlePlacement back;
        auto again = pvx::OleObjectReadHex(back);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(back.values, placement.values);
        EXPECT_EQ(WriteBinary(*again), bytes);
    });
}

TEST(OleData, DataGoesToFilesAsThePictureItHolds) {
    std::string metafile = siblingtest::PlainMetafile();
    // A 40-byte bitmap header for 2 by 2 pixels at 8 bits, then 256 palette entries of 4 bytes and
    // 8 bytes of pixels, since each 2-byte row is padded to 4. That makes 1072 bytes. The file
    // expected for it puts 14 bytes in front, giving a size of 1086 and pixels at 14 + 40 + 1024 =
    // 1078.
    std::string dib = Le32(40) + Le32(2) + Le32(2) + Le16(1) + Le16(8) + Le32(0) + Le32(0) +
                      Le32(0) + Le32(0) + Le32(0) + Le32(0) + std::string(256 * 4 + 8, 'c');
    struct Case {
        const char* name;
        std::string object;
        // Chooses the call: true writes the presentation, false the native data.
        bool presentation;
        std::string file;  // empty: the call fails
    } cases[] = {
        {"a metafile picture without its header", Embedded("n", MetafilePict(metafile)), true,
         metafile},
        {"a bitmap as it is",
         Embedded("n", Head(5) + Name("BITMAP") + Le32(1) + Le32(1) + Data("bm")), true, "bm"},
        {"a device-independent bitmap as a bitmap file",
         Embedded("n", Head(5) + Name("DIB") + Le32(1) + Le32(1) + Data(dib)), true,
         "BM" + Le32(static_cast<uint32_t>(14 + dib.size())) + Le32(0) + Le32(14 + 40 + 1024) +
             dib},
        {"native data", Embedded("native bytes", NoPresentation()), false, "native bytes"},
        {"no presentation", Embedded("n", NoPresentation()), true, ""},
        {"a static object has no native data",
         Head(3) + Name("DIB") + Le32(1) + Le32(1) + Data("x"), false, ""},
    };
    for (const Case& c : cases) {
        Scratch s;
        RunFromIn(s, {}, [&](int, char**) {
            StringSource source(c.object);
            auto tree = pvx::OleObjectReadBinary(source.Source());
            ASSERT_NE(tree, nullptr) << c.name;
            std::string file = s.Path("data.bin");
            int result = c.presentation
                             ? pvx::OlePresentationToFile(tree.get(), file.c_str(), nullptr)
                             : pvx::OleNativeToFile(tree.get(), file.c_str(), nullptr);
            EXPECT_EQ(result, c.file.empty() ? -1 : 0) << c.name;
            if (!c.file.empty()) {
                // The content has to be compared inside the run, because the file is gone once the
                // run ends.
                EXPECT_EQ(testfilter::ReadFile(file), c.file) << c.name;
            }
        });
        EXPECT_FALSE(testfilter::Exists(s.Path("data.bin")))
            << c.name << ": a temporary of the run";
    }
}

TEST(OleData, ALinkedFileIsCopiedOnlyFromWhereTheDocumentMayNameFiles) {
    Scratch outside;
    std::string elsewhere = outside.Write("secret.txt", "secret");
    // Climbs out of the document's directory and down into the other scratch directory, which
    // works as a path only while both directories have the same parent.
    std::string climbing = "../" + fs::path(outside.dir.path()).filename().string() + "/secret.txt";
    struct Case {
        std::string topic;
        // The two refused names end in secret.txt. Their base name is not found beside the
        // document, so nothing is copied, whereas the last two names fall back to the linked.txt
        // that is there.
        bool copies;
    } cases[] = {
        {"linked.txt", true},
        {climbing, false},
        {elsewhere, false},
        // Names that do not lead inside: their base name beside the document, as for any
        // file a document names.
        {"../linked.txt", true},
        {"C:\\DOCS\\linked.txt", true},
    };
    for (const Case& c : cases) {
        Scratch s;
        s.Write("linked.txt", "linked bytes");
        RunFromIn(s, {}, [&](int, char**) {
            std::string bytes = Linked(c.topic, NoPresentation());
            StringSource source(bytes);
            auto tree = pvx::OleObjectReadBinary(source.Source());
            ASSERT_NE(tree, nullptr);
            std::string file = s.Path("copy.bin");
            int result = pvx::OleNativeToFile(tree.get(), file.c_str(), nullptr);
            EXPECT_EQ(result, c.copies ? 0 : -1) << c.topic;
            if (c.copies) {
                EXPECT_EQ(testfilter::ReadFile(file), "linked bytes") << c.topic;
            }
            // The linked file is never written.
            EXPECT_EQ(pvx::OleNativeFromFile(tree.get(), s.Path("linked.txt").c_str()), -1);
        });
        // Read after the run, so this also shows that the linked file was not deleted along with
        // the run's temporaries.
        EXPECT_EQ(testfilter::ReadFile(s.Path("linked.txt")), "linked bytes");
    }
}

TEST(OleData, DataIsReplacedFromAFileOrASource) {
    Scratch s;
    std::string replacement(1500, 'r');
    s.Write("new.bin", replacement);
    RunFromIn(s, {}, [&](int, char**) {
        std::string bytes = Embedded("old", MetafilePict("meta"));
        StringSource source(bytes);
        auto tree = pvx::OleObjectReadBinary(source.Source());
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(pvx::OleNativeFromFile(tree.get(), s.Path("new.bin").c_str()), 0);
        // The size follows the new data, 1500 bytes in place of the 3 of "old".
        EXPECT_EQ(pvx::OleNativeSize(tree.get()), 1500u);
        std::string native;
        pvx::OleNativeWrite(tree.get(), [&](int b) { native.push_back(static_cast<char>(b)); });
        EXPECT_EQ(native, replacement);
        // Replacement data is taken as it comes, without a metafile header, so the size is just
        // the 11 characters of the text.
        StringSource pres("new picture");
        EXPECT_EQ(pvx::OlePresentationRead(tree.get(), pres.Source()), 0);
        EXPECT_EQ(pvx::OlePresentationSize(tree.get()), 11u);
        std::string written;
        pvx::OlePresentationWrite(tree.get(),
                                  [&](int b) { written.push_back(static_cast<char>(b)); });
        EXPECT_EQ(written, "new picture");
        // Both parts have changed length since the read, so the size must be worked out from the
        // present data and not remembered.
        EXPECT_EQ(pvx::OleObjectSize(*tree), WriteBinary(*tree).size());
        EXPECT_EQ(pvx::OleNativeFromFile(tree.get(), s.Path("missing.bin").c_str()), -1);
    });
}

// The conversion of an object, with the records it gave through put.
std::string Convert(const Scratch& s, const std::vector<std::string>& options,
                    const std::string& object, bool presentation_first,
                    const pvx::OlePlacement* placement, int& result) {
    std::string out;
    RunFromIn(s, options, [&](int, char**) {
        StringSource source(object);
        auto tree = pvx::OleObjectReadBinary(source.Source());
        ASSERT_NE(tree, nullptr);
        auto put = [&](int b) { out.push_back(static_cast<char>(b)); };
        // With a placement the entry points ending in At are used, otherwise those that take the
        // size from the object. If the read fails, this assignment is never reached and the
        // caller's starting value stays.
        result =
            placement != nullptr
                ? (presentation_first ? pvx::OleObjectConvertPresentationAt(*tree, *placement, put)
                                      : pvx::OleObjectConvertNativeAt(*tree, *placement, put))
                : (presentation_first ? pvx::OleObjectConvertPresentation(*tree, put)
                                      : pvx::OleObjectConvertNative(*tree, put));
    });
    return out;
}

TEST(OleConversion, AMetafilePictureGoesThroughItsGraphicsFilter) {
    std::string metafile = siblingtest::PlainMetafile();
    std::string object = Embedded("native", MetafilePict(metafile, 2000, 1000));
    pvx::OlePlacement placement;
    // The second and third values differ from the fourth and fifth so that the PDS record shows
    // where each pair goes: 2880 and 1440 come first there, 1440 and 720 last. Without a placement
    // both pairs are the presentation's 2000 and 1000.
    placement.values = {8, 1440, 720, 2880, 1440, 1000, 1000, 0, 0};
    struct Case {
        const char* name;
        const pvx::OlePlacement* placement;
        std::string header;
    } cases[] = {
        {"with placement", &placement,
         Record("PDS", {"0", "1", "0", "0", "2880", "1440", "1440", "720"})},
        {"without: the presentation's size", nullptr,
         Record("PDS", {"0", "1", "0", "0", "2000", "1000", "2000", "1000"})},
    };
    for (const Case& c : cases) {
        Scratch s;
        // Neither success nor failure, so a conversion that never ran cannot pass as one that
        // returned 0.
        int result = -2;
        std::string out = Convert(s, {}, object, true, c.placement, result);
        EXPECT_EQ(result, 0) << c.name;
        // The picture record holds the metafile alone; the 8-byte header that MetafilePict put
        // before it is gone.
        EXPECT_EQ(out, c.header + Record("PCT", {Hex(metafile).c_str()})) << c.name;
        EXPECT_EQ(s.dir.List(), std::vector<std::string>{}) << c.name;
    }
}

TEST(OleConversion, GraphicsOptionsChooseTheRecords) {
    std::string metafile = siblingtest::PlainMetafile();
    std::string object = Embedded("native", MetafilePict(metafile));
    pvx::OlePlacement placement;
    placement.values = {8, 1440, 720, 1440, 720, 1000, 1000, 0, 0};
    std::string header = Record("PDS", {"1", "1", "0", "0", "1440", "720", "1440", "720"});
    struct Case {
        const char* option;
        std::string before_name;  // what precedes the PictureFile record; "-" for no file
        std::string only;         // the whole output when no file is named
    } cases[] = {{"/GX", "-", ""}, {"/GVX", "-", header}, {"/GVR", header, ""}, {"/GER", "", ""}};
    for (const Case& c : cases) {
        Scratch s;
        int result = -2;
        std::string out = Convert(s, {c.option}, object, true, &placement, result);
        EXPECT_EQ(result, 0) << c.option;
        // Without a named file the whole output is known in advance: nothing for /GX, the size
        // record alone for /GVX.
        if (c.before_name == "-") {
            EXPECT_EQ(out, c.only) << c.option;
            continue;
        }
        ASSERT_EQ(out.substr(0, c.before_name.size()), c.before_name) << c.option;
        std::string rest = out.substr(c.before_name.size());
        ASSERT_EQ(rest.substr(0, 5), "\x1B\x1DIGR") << c.option;
        // The file name is chosen during the run, so it is cut out of the record: it starts after
        // the 5 bytes of the opening code and ends at the first field separator. Building the
        // record again from it then shows that nothing else follows.
        std::string file = rest.substr(5, rest.find('\x1F') - 5);
        EXPECT_EQ(rest, Record("IGR", {file.c_str()})) << c.option;
        ASSERT_TRUE(testfilter::Exists(file)) << c.option << ": the record names it";
        std::string bytes = testfilter::ReadFile(file);
        // Only the tail is compared, which leaves room for a header that the graphics file may
        // have before the metafile.
        EXPECT_EQ(bytes.substr(bytes.size() - metafile.size()), metafile) << c.option;
    }
}

TEST(OleConversion, ObjectsOfNoKnownFormatWriteNothing) {
    Scratch s;
    int result = -2;
    EXPECT_EQ(Convert(s, {}, Embedded("just words", NoPresentation()), false, nullptr, result), "");
    // An object that cannot be recognized counts as converted with no output, not as an error.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(
        Convert(s, {}, Head(3) + Name("X") + Le32(1) + Le32(1) + Data(""), false, nullptr, result),
        "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(s.dir.List(), std::vector<std::string>{});
}

TEST(OleConversion, AnEmbeddedDocumentIsCopiedInlineWithoutItsLeadingRecords) {
    Scratch s;
    int result = -2;
    std::string out = Convert(
        s, {}, Embedded("{\\rtf1\\ansi{\\info{\\title T}}Nested words\\par}", NoPresentation()),
        false, nullptr, result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(out.find("Nested words"), std::string::npos) << out;
    // The literal is split because D is a hex digit: written in one piece, the escape \x1D would
    // take in the letters after it.
    EXPECT_EQ(out.find("\x1B\x1D"
                       "DID"),
              std::string::npos)
        << "SourceFilterId is left out";
    EXPECT_EQ(out.find("\x1B\x1D"
                       "SSI"),
              std::string::npos)
        << "DocumentSummary is left out";
    EXPECT_EQ(s.dir.List(), std::vector<std::string>{});
}

}  // namespace
