// The fuzz mutator for IFF files: it must find the sub-chunks the readers walk, and whatever it
// changes, every size it writes must match what follows it (the chunk's, its holder's, the
// FORM's, two bytes wide where the format says so, with a pad byte after odd data), or its
// mutations stop at the readers' size checks like random bytes do.
#include "fuzz/iff_mutator.h"
#include "content/writer/ilbm_writer.h"
#include "tests/support/object_fixture.h"
#include "content/writer/lwo3_writer.h"
#include "content/writer/lwob_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

Lwo2ImageBlock test_block(void) {
    Lwo2ImageBlock block;
    block.uv_map = "UV";
    return block;
}

Bytes test_lwo2(void) {
    Lwo2Writer w;
    Lwo2Surface wood;
    wood.name = "Wood";
    wood.blocks.push_back(test_block());
    w.tags({"Wood"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2, 3}}).polygon_tags({0});
    w.still_clip(1, "wood.tga").surface(wood);
    return w.finish();
}

Bytes test_lwo3(void) {
    Lwo2Writer w("LWO3");
    Lwo3Surface wood;
    wood.name = "Wood";
    wood.blocks.push_back(test_block());
    w.tags({"Wood"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2, 3}}).polygon_tags({0});
    lwo3_clip(w, 1, "wood.tga");
    lwo3_surface(w, wood);
    return w.finish();
}

// Three pixels make an odd BODY; the odd extra chunk needs its pad byte too.
Bytes test_ilbm(void) {
    IlbmPicture picture;
    picture.width = 3;
    picture.height = 1;
    picture.values = {0, 1, 2};
    picture.pbm = true;
    picture.cmap = {0, 0, 0, 255, 255, 255, 9, 9, 9};
    picture.extra.push_back({"ANNO", {'o', 'd', 'd'}});
    return ilbm_writer_encode(picture);
}

struct Fixture {
    const char* name;
    Bytes file;
    int format;
    int holders; // chunks below the FORM that hold sub-chunks
};

std::vector<Fixture> test_fixtures(void) {
    return {
        {"LWO2: SURF, its BLOK, the block's IMAP and TMAP, CLIP", test_lwo2(), IFF_FORMAT_LWO2, 5},
        {"LWO3: the forms of CLIP, STIL, SURF, the node graph and the block", test_lwo3(), IFF_FORMAT_LWO3, 0},
        {"LWOB: SURF", lwob_cube_file(), IFF_FORMAT_LWOB, 1},
        {"PBM: plain chunks", test_ilbm(), IFF_FORMAT_OTHER, 0},
    };
}

int test_holders(const IffNode& chunk) {
    int count = 0;
    for (const IffNode& child : chunk.children) count += child.holds_chunks + test_holders(child);
    return count;
}

uint32_t test_read(const Bytes& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; i++) value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

// The test's byte mutator: handed the whole file (input that went to libFuzzer's mutator whole)
// it leaves it as it is; handed the data of a chunk, it changes its length by an odd or even
// amount, grows it or cuts it, with bytes that are NUL or not.
Bytes test_whole;
unsigned test_calls;

size_t test_bytes(uint8_t* data, size_t size, size_t max_size) {
    if (size == test_whole.size() && memcmp(data, test_whole.data(), size) == 0) return size;
    unsigned call = test_calls++;
    size_t change[] = {1, 2, 3, 7, 30};
    size_t amount = change[call % 5];
    if (call % 3 == 0) return size > amount ? size - amount : 0;
    size_t grown = size + amount < max_size ? size + amount : max_size;
    for (size_t i = size; i < grown; i++) data[i] = call % 2 == 0 ? 0 : static_cast<uint8_t>('A' + i % 26);
    return grown;
}

// Well formed: the FORM's size is the rest of the file, and reading it needs no repair (each
// size matches what follows, nothing is cut or left over) and writes the same bytes again.
void expect_well_formed(const Bytes& file, size_t prefix) {
    ASSERT_GE(file.size(), prefix + 12);
    EXPECT_EQ(memcmp(file.data() + prefix, "FORM", 4), 0);
    EXPECT_EQ(test_read(file, prefix + 4, 4), file.size() - prefix - 8);
    IffTree tree;
    ASSERT_EQ(iff_mutator_parse(file.data(), file.size(), prefix, &tree), 0);
    EXPECT_EQ(tree.mended, 0);
    Bytes again;
    ASSERT_EQ(iff_mutator_write(&tree, &again), 0);
    EXPECT_EQ(again, file);
}

} // namespace

TEST(IffMutatorTest, ReadsTheSubChunksOfEachFormatAndWritesTheFileBack) {
    for (const Fixture& fixture : test_fixtures()) {
        SCOPED_TRACE(fixture.name);
        IffTree tree;
        ASSERT_EQ(iff_mutator_parse(fixture.file.data(), fixture.file.size(), 0, &tree), 0);
        EXPECT_EQ(tree.format, fixture.format);
        EXPECT_EQ(tree.mended, 0);
        if (fixture.format == IFF_FORMAT_LWO3) {
            EXPECT_GE(test_holders(tree.form), 8); // CLIP, STIL, SURF, NODS, NNDS, NTAG, NDTA, ENTR, ...
        } else {
            EXPECT_EQ(test_holders(tree.form), fixture.holders);
        }
        Bytes written;
        ASSERT_EQ(iff_mutator_write(&tree, &written), 0);
        EXPECT_EQ(written, fixture.file);
    }
}

// Where the first top-level chunk of id starts.
size_t test_find(const Bytes& file, const char* id) {
    size_t at = 12;
    while (memcmp(file.data() + at, id, 4) != 0) {
        at += 8 + test_read(file, at + 4, 4);
        at += at % 2;
    }
    return at;
}

// COLR, the first sub-chunk of the LWO2 surface, grown by three bytes: its two-byte size says
// 17 and a pad byte follows, so DIFF comes next where the reader looks for it; the surface's and
// the form's sizes grow by four.
TEST(IffMutatorTest, AnOddGrowthOfATwoByteSubChunkIsPaddedAndCountedUpToTheForm) {
    Bytes file = test_lwo2();
    IffTree tree;
    ASSERT_EQ(iff_mutator_parse(file.data(), file.size(), 0, &tree), 0);
    IffNode* colour = &tree.form.children.back().children.front();
    ASSERT_EQ(colour->size_bytes, 2);
    ASSERT_EQ(colour->head.size(), 14u);
    colour->head.insert(colour->head.end(), {1, 2, 3});
    Bytes written;
    ASSERT_EQ(iff_mutator_write(&tree, &written), 0);
    ASSERT_EQ(written.size(), file.size() + 4);
    EXPECT_EQ(test_read(written, 4, 4), test_read(file, 4, 4) + 4);
    size_t surface = test_find(written, "SURF");
    EXPECT_EQ(test_read(written, surface + 4, 4), test_read(file, test_find(file, "SURF") + 4, 4) + 4);
    size_t colour_at = surface + 8 + 8; // "Wood", NUL, pad; the empty source, NUL, pad
    ASSERT_EQ(memcmp(written.data() + colour_at, "COLR", 4), 0);
    EXPECT_EQ(test_read(written, colour_at + 4, 2), 17u);
    EXPECT_EQ(written[colour_at + 6 + 17], 0);
    EXPECT_EQ(memcmp(written.data() + colour_at + 6 + 18, "DIFF", 4), 0);
    expect_well_formed(written, 0);
}

TEST(IffMutatorTest, ATwoByteSubChunkCannotGrowPast65535Bytes) {
    Bytes file = test_lwo2();
    IffTree tree;
    ASSERT_EQ(iff_mutator_parse(file.data(), file.size(), 0, &tree), 0);
    tree.form.children.back().children.front().head.resize(0x10000);
    Bytes written;
    EXPECT_EQ(iff_mutator_write(&tree, &written), -1);
}

// Sizes that do not match what follows are mended, and each repair counted. Five bytes off the end
// cut the FORM, the SURF and its BLOK short (three repairs), and leave the block's last sub-chunk
// less than its header, so the block is kept as bytes.
TEST(IffMutatorTest, ACutFileIsReadWithItsSizesMended) {
    Bytes file = test_lwo2();
    Bytes cut(file.begin(), file.end() - 5);
    IffTree tree;
    ASSERT_EQ(iff_mutator_parse(cut.data(), cut.size(), 0, &tree), 0);
    EXPECT_EQ(tree.mended, 3);
    EXPECT_FALSE(tree.form.children.back().children.back().holds_chunks);
    Bytes written;
    ASSERT_EQ(iff_mutator_write(&tree, &written), 0);
    expect_well_formed(written, 0);
}

TEST(IffMutatorTest, EveryMutationLeavesAWellFormedFileWithinTheSizeAsked) {
    for (const Fixture& fixture : test_fixtures()) {
        SCOPED_TRACE(fixture.name);
        for (size_t prefix : {0, 1}) {
            Bytes input(prefix, 3);
            input.insert(input.end(), fixture.file.begin(), fixture.file.end());
            test_whole = input;
            int changed = 0;
            for (uint32_t seed = 0; seed < 400; seed++) {
                SCOPED_TRACE(seed);
                size_t max_size = input.size() + 64;
                Bytes data = input;
                data.resize(max_size);
                size_t size = iff_mutator_mutate(data.data(), input.size(), max_size, seed, prefix, test_bytes);
                ASSERT_LE(size, max_size);
                data.resize(size);
                changed += data != input;
                if (prefix == 1) {
                    EXPECT_TRUE(data[0] == 3 || data[0] < 8) << int(data[0]);
                }
                expect_well_formed(data, prefix);
                if (HasFailure()) return;
            }
            EXPECT_GT(changed, 250);
        }
    }
}

TEST(IffMutatorTest, InputThatIsNoFormGoesToTheByteMutatorWhole) {
    Bytes text = {'L', 'W', 'S', 'C', '\n', '3', '\n', 'x', 'y', 'z', 'w', 'v'};
    for (uint32_t seed = 0; seed < 20; seed++) {
        Bytes data = text;
        data.resize(64);
        test_whole = {};
        test_calls = 0;
        size_t size = iff_mutator_mutate(data.data(), text.size(), data.size(), seed, 0, test_bytes);
        EXPECT_EQ(test_calls, 1u);
        EXPECT_EQ(size, text.size() - 1); // the first call of test_bytes cuts one byte
    }
}

TEST(IffMutatorTest, CrossOverPutsAChunkOfTheSecondFileIntoTheFirstAndStaysWellFormed) {
    Bytes first = test_lwo2();
    Bytes second = test_ilbm();
    int grown = 0;
    for (uint32_t seed = 0; seed < 200; seed++) {
        SCOPED_TRACE(seed);
        Bytes out(first.size() + 256);
        size_t size = iff_mutator_cross_over(first.data(), first.size(), second.data(), second.size(), out.data(),
                                             out.size(), seed, 0);
        if (size == 0) continue; // no chunk of the second fitted where the first was chosen
        out.resize(size);
        grown += size > first.size();
        expect_well_formed(out, 0);
        if (HasFailure()) return;
    }
    EXPECT_GT(grown, 10);
}
