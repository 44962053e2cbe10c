/*
 * Builds small LightWave objects in memory, loads them and checks the shading record that comes
 * out: base channels, texture layers, clips, sequences and the warnings logged on the way. The
 * synthetic LWO2 tests hand surface_file two callbacks, one for the CLIP chunks and one for the
 * sub-chunks of surface "A", then read the result through shading() and layer(). Tests with images
 * on disk write them to a temporary directory and load the object from there with load_at. The
 * object and the log are shared within a test, so a test that loads again calls reset() first. The
 * last three tests read a corpus of real files and are skipped when there is none.
 */
#include "object/shading_clip.h"
#include "object/shading_read.h"
#include "object/surface.h"

#include "content/writer/corpus_locate.h"
#include "content/writer/lwob_writer.h"
#include "content/writer/tga_writer.h"
#include "storage/file.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A 1 x 1 TGA: enough for the registry to decode.
static std::vector<uint8_t> tga_pixel(void) {
    return tga_writer_encode(tga_picture_filled(1, 1, 0x10, 0x20, 0x30, 0xFF), TgaWriterOptions());
}

using Build = std::function<void(Lwo2Writer&)>;

// Adds to ObjectFixture a directory on disk, builders for the bytes of a file with a single
// surface, and short accessors for that surface. The object, the log, load() and reset() used by
// the tests come with the base fixture.
class ShadingReadTest : public ObjectFixture {
  protected:
    // Images and objects go into the same directory tree, so "objects/wood.tga" lies beside
    // "objects/thing.lwo" and a clip may name its image plainly as "wood.tga".
    TempDir dir;

    // The base set-up runs first, so the file root set here is the one in force when the test body
    // starts.
    void SetUp() override {
        ObjectFixture::SetUp();
        file_set_root("");
    }

    // Returns the path that dir.write gives. Some tests write that path into the clip, others
    // ignore it and name the image relative to the object.
    std::string image(const std::string& relative) { return dir.write(relative, tga_pixel()); }

    // Goes through a real file, which images beside the object need. The result is that of
    // object_load, where 0 means the object was loaded.
    int load_at(const std::vector<uint8_t>& bytes, const std::string& relative = "objects/thing.lwo") {
        std::string path = dir.write(relative, bytes);
        return object_load(&object, path.c_str(), 1.0f);
    }

    // A square tagged "A", the chunks clips writes (CLIP chunks), and surface "A" built by add.
    static std::vector<uint8_t> surface_file(const Build& clips, const Build& add) {
        Lwo2Writer w;
        w.tags({"A"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2, 3}});
        clips(w);
        // An LWO2 SURF chunk opens with two strings, the surface's name and its source, and the
        // sub-chunks follow. Both strings must therefore be written before add runs.
        w.begin_chunk("SURF").s0("A").s0("");
        add(w);
        // Closes the SURF chunk itself, so add must have ended the sub-chunks it began.
        w.end_chunk();
        return w.finish();
    }

    // Clips are numbered from 1: images[0] becomes clip 1, which an IMAG of 1 then names. The list
    // is captured by value because the returned callback runs after a temporary argument such as
    // stills({wood}) could be gone.
    static Build stills(const std::vector<std::string>& images) {
        return [images](Lwo2Writer& w) {
            for (size_t i = 0; i < images.size(); i++) w.still_clip(static_cast<uint32_t>(i + 1), images[i]);
        };
    }

    // Reads surfaces[0] without a check, so the load has to be asserted first. The reference
    // points into the object: take a new one after reset() or another load.
    const SurfaceShading& shading() const { return object.surfaces[0].shading; }
    // The index is not checked against layer_count.
    const TextureLayer& layer(int32_t i) const { return object.surfaces[0].shading.layers[i]; }
};

// A block: header kind (IMAP, PROC, GRAD) with ordinal and channel, then what body writes.
static void block(
    Lwo2Writer& w, const char* kind, const std::string& ordinal, const char* channel,
    const Build& body = [](Lwo2Writer&) {}) {
    w.begin_sub("BLOK").begin_sub(kind).s0(ordinal);
    w.begin_sub("CHAN").id4(channel).end_sub();
    // Ends the header before body runs, so what body writes stands beside the header inside BLOK.
    // Sub-chunks that belong in the header, such as ENAB, OPAC and NEGA, cannot be added through
    // body; tests that need them write the whole block by hand.
    w.end_sub();
    body(w);
    w.end_sub();
}

// Writes a TMAP holding just a centre and a size. Both are three floats followed by an envelope
// index, where 0 means no envelope.
static void texture_map(Lwo2Writer& w, const float center[3], const float size[3]) {
    w.begin_sub("TMAP").begin_sub("CNTR");
    for (int i = 0; i < 3; i++) w.f4(center[i]);
    w.vx(0).end_sub().begin_sub("SIZE");
    for (int i = 0; i < 3; i++) w.f4(size[i]);
    w.vx(0).end_sub().end_sub();
}

// Reads the big-endian sizes of IFF chunks: bytes 00 00 01 02 give 258. The caller makes sure that
// four bytes are there.
static uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The inverse of be32: the shifts run 24, 16, 8, 0, so the high byte comes first. It overwrites
// four existing bytes and does not grow the vector.
static void put_be32(std::vector<uint8_t>* b, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) (*b)[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// A real file with sub-chunks added at the end of its first SURF chunk (add writes them).
static std::vector<uint8_t> with_block(std::vector<uint8_t> file, const Build& add) {
    Lwo2Writer w;
    add(w);
    std::vector<uint8_t> written = w.finish();
    // Drops the 12 bytes that open a file (FORM, its size and the form type), which leaves the
    // bare sub-chunks that add wrote.
    std::vector<uint8_t> extra(written.begin() + 12, written.end());
    // Walks the top-level chunks, starting behind the same 12-byte header. The condition keeps the
    // eight bytes of a chunk's id and size inside the file before they are read.
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = be32(file, at + 4);
        // An odd-sized chunk is followed by a pad byte, which would end up between the old
        // sub-chunks and the new ones. The walk therefore passes over an odd-sized SURF and takes
        // the first even one.
        if (memcmp(&file[at], "SURF", 4) == 0 && size % 2 == 0) {
            file.insert(file.begin() + std::ptrdiff_t(at + 8 + size), extra.begin(), extra.end());
            // Both enclosing sizes must grow by what was inserted. Without the first, a reader
            // would take the new bytes for another chunk; without the second, the form would end
            // too early. The insertion lies behind both size fields, so their offsets still hold.
            put_be32(&file, at + 4, size + uint32_t(extra.size()));
            put_be32(&file, 4, be32(file, 4) + uint32_t(extra.size()));
            return file;
        }
        // Skips id, size, data and the pad byte of an odd size: a chunk of 5 bytes takes 8 + 5 + 1
        // = 14.
        at += 8 + size + size % 2;
    }
    // Marks the test as failed without stopping it; the caller gets the file back unchanged.
    ADD_FAILURE() << "no SURF chunk";
    return file;
}

TEST_F(ShadingReadTest, ASurfaceThatSaysNothingHasLightWavesDefaults) {
    ASSERT_EQ(load(surface_file([](Lwo2Writer&) {}, [](Lwo2Writer&) {})), 0);
    const SurfaceShading& s = shading();
    // The default colour is a grey of 200 out of 255, about 0.784 in each component.
    for (float c : s.color) EXPECT_NEAR(c, 200.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s.diffuse, 1.0f);
    EXPECT_FLOAT_EQ(s.glossiness, 0.4f);
    EXPECT_FLOAT_EQ(s.bump, 1.0f);
    EXPECT_FLOAT_EQ(s.refraction_index, 1.0f);
    EXPECT_FLOAT_EQ(s.specular, 0.0f);
    EXPECT_EQ(s.double_sided, 0);
    EXPECT_EQ(s.layer_count, 0);
    // With no layers the array pointer is null, so code that walks the layers has to go by
    // layer_count.
    EXPECT_EQ(s.layers, nullptr);
}

TEST_F(ShadingReadTest, BaseChannelsAndTheirEnvelopesAreRead) {
    // One row per sub-chunk made of a float and an envelope index; field picks the member of the
    // record that the sub-chunk should set.
    struct Case {
        const char* id;
        std::function<float(const SurfaceShading&)> field;
        int32_t channel; // whose envelope the VX is, -1 none
    } cases[] = {
        {"DIFF", [](const SurfaceShading& s) { return s.diffuse; }, CHANNEL_DIFFUSE},
        {"LUMI", [](const SurfaceShading& s) { return s.luminosity; }, CHANNEL_LUMINOSITY},
        {"SPEC", [](const SurfaceShading& s) { return s.specular; }, CHANNEL_SPECULAR},
        {"GLOS", [](const SurfaceShading& s) { return s.glossiness; }, CHANNEL_GLOSSINESS},
        {"REFL", [](const SurfaceShading& s) { return s.reflection; }, CHANNEL_REFLECTION},
        {"TRAN", [](const SurfaceShading& s) { return s.transparency; }, CHANNEL_TRANSPARENCY},
        {"TRNL", [](const SurfaceShading& s) { return s.translucency; }, CHANNEL_TRANSLUCENCY},
        {"BUMP", [](const SurfaceShading& s) { return s.bump; }, CHANNEL_BUMP},
        {"CLRH", [](const SurfaceShading& s) { return s.color_highlights; }, -1},
        {"CLRF", [](const SurfaceShading& s) { return s.color_filter; }, -1},
        {"RIND", [](const SurfaceShading& s) { return s.refraction_index; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset();
        // The value 0.25 differs from the defaults checked in the test above, so a sub-chunk that
        // was ignored would show. The envelope index 7 is written for the rows with channel -1
        // too, although no slot is looked up for them.
        ASSERT_EQ(load(surface_file([](Lwo2Writer&) {},
                                    [&](Lwo2Writer& w) { w.begin_sub(c.id).f4(0.25f).vx(7).end_sub(); })),
                  0);
        EXPECT_FLOAT_EQ(c.field(shading()), 0.25f);
        if (c.channel >= 0) {
            EXPECT_EQ(shading().envelopes[c.channel], 7u);
        }
        // A well-formed sub-chunk must be read without a warning, including those whose envelope
        // has no slot to check.
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST_F(ShadingReadTest, ColourSmoothingSidesAndVertexColoursAreRead) {
    ASSERT_EQ(load(surface_file([](Lwo2Writer&) {},
                                [](Lwo2Writer& w) {
                                    // Red and blue lie outside 0 to 1 on purpose, to show which of
                                    // the two colour fields clamps.
                                    w.begin_sub("COLR").f4(1.5f).f4(0.5f).f4(-0.25f).vx(3).end_sub();
                                    w.begin_sub("SMAN").f4(1.2f).end_sub();
                                    // In LWO2 a SIDE of 3 means that both sides are visible, which
                                    // the record keeps as double_sided 1.
                                    w.begin_sub("SIDE").u2(3).end_sub();
                                    // VCOL holds an intensity, an envelope index, the
                                    // four-character type of the vertex map and then its name. The
                                    // name can be right only if the fields before it were stepped
                                    // over by their exact sizes.
                                    w.begin_sub("VCOL").f4(0.75f).vx(0).id4("RGBA").s0("paint").end_sub();
                                })),
              0);
    const SurfaceShading& s = shading();
    // Not clamped, unlike the classic byte colour.
    EXPECT_FLOAT_EQ(s.color[0], 1.5f);
    EXPECT_FLOAT_EQ(s.color[2], -0.25f);
    // The byte field has to limit the same red: 1.5 times 255 is about 382, which does not fit in
    // a byte, so it stays at 255.
    EXPECT_EQ(object.surfaces[0].color[0], 255);
    EXPECT_EQ(s.envelopes[CHANNEL_COLOR], 3u);
    EXPECT_FLOAT_EQ(s.smoothing_angle, 1.2f);
    EXPECT_EQ(s.double_sided, 1);
    EXPECT_STREQ(s.vertex_color_map, "paint");
    EXPECT_FLOAT_EQ(s.vertex_color_intensity, 0.75f);
}

// LWO3 writes a surface's LWO2 sub-chunks with four-byte sizes in its SURF form: the same
// handlers read them.
TEST_F(ShadingReadTest, LWO3SurfacesShareTheBaseChannelHandlers) {
    Lwo2Writer w("LWO3");
    w.tags({"A"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2, 3}}).polygon_tags({0});
    // Inside the SURF form, the two opening strings sit in a chunk of their own whose id is four
    // spaces. The channels follow as sibling chunks, written with begin_chunk instead of
    // begin_sub.
    w.begin_chunk("FORM").id4("SURF").begin_chunk("    ").s0("A").s0("").end_chunk();
    w.begin_chunk("SPEC").f4(0.5f).vx(4).end_chunk();
    w.begin_chunk("VCOL").f4(0.5f).vx(0).id4("RGB ").s0("paint").end_chunk();
    w.begin_chunk("SIDE").u2(3).end_chunk();
    w.end_chunk();
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_FLOAT_EQ(shading().specular, 0.5f);
    EXPECT_EQ(shading().envelopes[CHANNEL_SPECULAR], 4u);
    EXPECT_STREQ(shading().vertex_color_map, "paint");
    EXPECT_EQ(shading().double_sided, 1);
    // The setting is held twice, in the surface's classic field and in its shading record, and
    // both have to agree.
    EXPECT_EQ(object.surfaces[0].double_sided, 1);
}

TEST_F(ShadingReadTest, AnImageBlockKeepsEverythingItSays) {
    std::string wood = image("objects/wood.tga");
    auto body = [](Lwo2Writer& w) {
        // Written by hand instead of with block(), because ENAB, OPAC and NEGA have to stand
        // inside the IMAP header, before it is closed.
        w.begin_sub("BLOK").begin_sub("IMAP").s0("\x80");
        w.begin_sub("CHAN").id4("BUMP").end_sub();
        w.begin_sub("ENAB").u2(0).end_sub();
        w.begin_sub("OPAC").u2(BLEND_MULTIPLY).f4(0.5f).vx(0).end_sub();
        w.begin_sub("NEGA").u2(1).end_sub();
        w.end_sub();
        w.begin_sub("TMAP");
        // The numbers run on from 1 to 9 through CNTR, SIZE and FALL, so a vector stored in the
        // wrong field or read at a shifted offset would show.
        w.begin_sub("CNTR").f4(1).f4(2).f4(3).vx(0).end_sub();
        w.begin_sub("SIZE").f4(4).f4(5).f4(6).vx(0).end_sub();
        w.begin_sub("ROTA").f4(0.1f).f4(0.2f).f4(0.3f).vx(0).end_sub();
        w.begin_sub("FALL").u2(2).f4(7).f4(8).f4(9).vx(0).end_sub();
        w.begin_sub("OREF").s0("Null").end_sub();
        w.begin_sub("CSYS").u2(1).end_sub();
        w.end_sub();
        w.begin_sub("PROJ").u2(2).end_sub();
        w.begin_sub("AXIS").u2(1).end_sub();
        w.begin_sub("IMAG").vx(1).end_sub();
        // Width comes first and height second; two different modes show that they are not swapped.
        w.begin_sub("WRAP").u2(WRAP_MIRROR).u2(WRAP_EDGE).end_sub();
        w.begin_sub("WRPW").f4(3).vx(0).end_sub();
        w.begin_sub("WRPH").f4(0.5f).vx(0).end_sub();
        w.begin_sub("VMAP").s0("uv").end_sub();
        w.begin_sub("AAST").u2(1).f4(0.8f).end_sub();
        w.begin_sub("PIXB").u2(0).end_sub();
        w.begin_sub("TAMP").f4(2.5f).vx(0).end_sub();
        w.end_sub();
    };
    ASSERT_EQ(load_at(surface_file(stills({wood}), body)), 0);
    ASSERT_EQ(shading().layer_count, 1);
    const TextureLayer& l = layer(0);
    EXPECT_EQ(l.kind, LAYER_IMAGE);
    EXPECT_EQ(l.channel, CHANNEL_BUMP);
    EXPECT_EQ(l.enabled, 0);
    EXPECT_EQ(l.blend, BLEND_MULTIPLY);
    EXPECT_FLOAT_EQ(l.opacity, 0.5f);
    EXPECT_EQ(l.negative, 1);
    EXPECT_EQ(triple(l.center, 0), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(triple(l.size, 0), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(triple(l.rotation, 0), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(l.falloff_type, 2);
    EXPECT_EQ(triple(l.falloff, 0), (std::vector<float>{7, 8, 9}));
    EXPECT_STREQ(l.reference_object, "Null");
    EXPECT_EQ(l.world_coordinates, 1);
    EXPECT_EQ(l.projection, PROJECTION_SPHERICAL);
    EXPECT_EQ(l.axis, 1);
    // The layer keeps two things about its image: a pointer to the object's texture record, here
    // index 0, and the clip number as written in the file, here 1.
    EXPECT_EQ(l.texture, &object.textures[0]);
    EXPECT_EQ(l.clip, 1u);
    EXPECT_EQ(l.wrap_width, WRAP_MIRROR);
    EXPECT_EQ(l.wrap_height, WRAP_EDGE);
    EXPECT_FLOAT_EQ(l.wrap_width_count, 3.0f);
    EXPECT_FLOAT_EQ(l.wrap_height_count, 0.5f);
    EXPECT_STREQ(l.uv_map_name, "uv");
    EXPECT_EQ(l.antialiasing, 1);
    EXPECT_FLOAT_EQ(l.antialias_strength, 0.8f);
    EXPECT_EQ(l.pixel_blending, 0);
    EXPECT_FLOAT_EQ(l.amplitude, 2.5f);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ShadingReadTest, ProceduralAndGradientBlocksKeepTheirData) {
    auto body = [](Lwo2Writer& w) {
        block(w, "PROC", "\x80", "DIFF", [](Lwo2Writer& b) {
            b.begin_sub("AXIS").u2(2).end_sub();
            b.begin_sub("VALU").f4(0.25f).end_sub();
            // FUNC holds a name and then the procedural's own data, in this case an integer
            // followed by two floats.
            b.begin_sub("FUNC").s0("Turbulence").u4(3).f4(0.5f).f4(2).end_sub();
        });
        block(w, "GRAD", "\x81", "COLR", [](Lwo2Writer& b) {
            b.begin_sub("PNAM").s0("Incidence Angle").end_sub();
            b.begin_sub("INAM").s0("(none)").end_sub();
            b.begin_sub("GRST").f4(0).end_sub();
            b.begin_sub("GREN").f4(90).end_sub();
            b.begin_sub("GRPT").u2(1).end_sub();
            // A key is five floats: the input value, then four output components. Two keys make
            // ten floats.
            b.begin_sub("FKEY");
            b.f4(0).f4(1).f4(0).f4(0).f4(1);
            b.f4(90).f4(0).f4(0).f4(1).f4(0.5f);
            b.end_sub();
            // Interpolation comes in a sub-chunk of its own, one number per key in the order of
            // FKEY.
            b.begin_sub("IKEY").u2(2).u2(1).end_sub();
        });
    };
    ASSERT_EQ(load(surface_file([](Lwo2Writer&) {}, body)), 0);
    ASSERT_EQ(shading().layer_count, 2);
    const TextureLayer& p = layer(0);
    EXPECT_EQ(p.kind, LAYER_PROCEDURAL);
    EXPECT_EQ(p.channel, CHANNEL_DIFFUSE);
    // The block has no PROJ, and a procedural then reports no projection at all instead of the
    // first image mode.
    EXPECT_EQ(p.projection, PROJECTION_NONE);
    EXPECT_EQ(p.axis, 2);
    EXPECT_FLOAT_EQ(p.value[0], 0.25f);
    EXPECT_STREQ(p.procedural, "Turbulence");
    EXPECT_EQ(p.procedural_kind, PROCEDURAL_TURBULENCE);
    ASSERT_EQ(p.param_count, 3);
    // The parameters are kept as floats, so the integer 3 must be converted by value. Taking its
    // bits for a float would give a number close to zero.
    EXPECT_EQ(std::vector<float>(p.params, p.params + 3), (std::vector<float>{3, 0.5f, 2}));
    const TextureLayer& g = layer(1);
    EXPECT_EQ(g.kind, LAYER_GRADIENT);
    EXPECT_EQ(g.gradient_input, GRADIENT_INCIDENCE);
    EXPECT_STREQ(g.gradient_item, "(none)");
    EXPECT_FLOAT_EQ(g.gradient_end, 90.0f);
    EXPECT_EQ(g.gradient_repeat, 1);
    ASSERT_EQ(g.key_count, 2);
    EXPECT_FLOAT_EQ(g.keys[1].input, 90.0f);
    EXPECT_FLOAT_EQ(g.keys[1].output[2], 1.0f);
    EXPECT_FLOAT_EQ(g.keys[1].output[3], 0.5f);
    EXPECT_EQ(g.keys[0].interpolation, 2);
    EXPECT_EQ(g.keys[1].interpolation, 1);
}

TEST_F(ShadingReadTest, LayersStandInOrdinalOrderEqualOrdinalsInFileOrder) {
    // Each block has a different channel, which serves as its name tag when the order is checked.
    // The expected order follows from comparing ordinals as strings of unsigned bytes: the two
    // "\x80" in file order, then "\x80\x80", since a prefix sorts before the longer string, then
    // "\x88" and "\x90".
    auto body = [](Lwo2Writer& w) {
        block(w, "PROC", "\x90", "DIFF");
        block(w, "PROC", "\x80", "SPEC");
        block(w, "PROC", "\x88", "LUMI");
        block(w, "PROC", "\x80", "BUMP");
        block(w, "PROC", "\x80\x80", "TRAN");
    };
    ASSERT_EQ(load(surface_file([](Lwo2Writer&) {}, body)), 0);
    std::vector<int32_t> channels;
    for (int32_t i = 0; i < shading().layer_count; i++) channels.push_back(layer(i).channel);
    EXPECT_EQ(channels, (std::vector<int32_t>{CHANNEL_SPECULAR, CHANNEL_BUMP, CHANNEL_TRANSPARENCY,
                                              CHANNEL_LUMINOSITY, CHANNEL_DIFFUSE}));
}

// The classic fields keep their quirk (the last block's TMAP sets the surface's size), while
// each layer keeps its own placement.
TEST_F(ShadingReadTest, AProceduralAfterAnImageLeavesTheImageLayersPlacement) {
    image("objects/wood.tga");
    // The two blocks differ in centre, size and axis, so any value that leaked from the procedural
    // into the image layer would be seen.
    const float image_center[3] = {1, 1, 1}, image_size[3] = {2, 2, 2};
    const float proc_center[3] = {5, 5, 5}, proc_size[3] = {9, 9, 9};
    auto body = [&](Lwo2Writer& w) {
        block(w, "IMAP", "\x80", "COLR", [&](Lwo2Writer& b) {
            texture_map(b, image_center, image_size);
            b.begin_sub("PROJ")
                .u2(0)
                .end_sub()
                .begin_sub("AXIS")
                .u2(2)
                .end_sub()
                .begin_sub("IMAG")
                .vx(1)
                .end_sub();
        });
        block(w, "PROC", "\x81", "COLR", [&](Lwo2Writer& b) {
            texture_map(b, proc_center, proc_size);
            b.begin_sub("AXIS").u2(0).end_sub();
            b.begin_sub("FUNC").s0("Checkerboard").end_sub();
        });
    };
    ASSERT_EQ(load_at(surface_file(stills({"wood.tga"}), body)), 0);
    const SurfaceRecord& surface = object.surfaces[0];
    EXPECT_EQ(surface.axis, 0);
    EXPECT_EQ(triple(surface.texture_size, 0), (std::vector<float>{9, 9, 9}));
    ASSERT_EQ(surface.shading.layer_count, 2);
    EXPECT_EQ(layer(0).axis, 2);
    EXPECT_EQ(triple(layer(0).size, 0), (std::vector<float>{2, 2, 2}));
    EXPECT_EQ(triple(layer(0).center, 0), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(layer(1).axis, 0);
    EXPECT_EQ(triple(layer(1).size, 0), (std::vector<float>{9, 9, 9}));
    EXPECT_EQ(layer(1).procedural_kind, PROCEDURAL_CHECKERBOARD);
}

TEST_F(ShadingReadTest, ImageBlocksNamingNoUsableClipHaveNoTexture) {
    // The file has just clip 1. Index 0 names no image and 2 names a clip that is not there.
    // 0xFF00 is the first index that LWO2 writes in four bytes instead of two, so it covers the
    // long form as well.
    for (uint32_t clip : {0u, 2u, 0xFF00u}) {
        SCOPED_TRACE(clip);
        reset();
        image("objects/wood.tga");
        auto body = [&](Lwo2Writer& w) {
            block(w, "IMAP", "\x80", "DIFF", [&](Lwo2Writer& b) { b.begin_sub("IMAG").vx(clip).end_sub(); });
        };
        ASSERT_EQ(load_at(surface_file(stills({"wood.tga"}), body)), 0);
        ASSERT_EQ(shading().layer_count, 1);
        EXPECT_EQ(layer(0).texture, nullptr);
        // The number from the file is kept even when it leads to no texture.
        EXPECT_EQ(layer(0).clip, clip);
    }
}

// What the classic reader never looked at is warned and kept up to the damage, not refused.
TEST_F(ShadingReadTest, DamageInsideABlockIsWarnedAndTheLoadGoesOn) {
    // named is the sub-chunk that the warning must mention. For the overrun it is the enclosing
    // TMAP, not the CNTR inside it.
    struct Case {
        const char* what;
        Build body;
        const char* named;
    } cases[] = {
        {"a TMAP sub-chunk running past its TMAP",
         [](Lwo2Writer& w) {
             // The CNTR claims 40 bytes, but four bytes of data follow before its TMAP ends.
             block(w, "PROC", "\x80", "DIFF",
                   [](Lwo2Writer& b) { b.begin_sub("TMAP").id4("CNTR").u2(40).f4(1).end_sub(); });
         },
         "TMAP"},
        {"a header sub-chunk cut short",
         [](Lwo2Writer& w) {
             // The OPAC stops after its two-byte blend mode, where the opacity and the envelope
             // index should follow. It belongs in the header, so the block is written out here.
             w.begin_sub("BLOK")
                 .begin_sub("PROC")
                 .s0("\x80")
                 .begin_sub("OPAC")
                 .u2(1)
                 .end_sub()
                 .end_sub()
                 .end_sub();
         },
         "OPAC"},
        {"a value of the surface cut short", [](Lwo2Writer& w) { w.begin_sub("SPEC").u2(1).end_sub(); },
         "SPEC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ASSERT_EQ(load(surface_file([](Lwo2Writer&) {}, c.body)), 0);
        // One damaged sub-chunk gives exactly one warning, and the load still returns 0.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], std::string("Warning : fixture.lwo: surface A: the ") + c.named +
                                    " sub-chunk is damaged; its shading keeps what came before it");
    }
}

TEST_F(ShadingReadTest, CountsBeyondTheCapacitiesAreCutWithAWarning) {
    auto keys = [](Lwo2Writer& w) {
        block(w, "GRAD", "\x80", "COLR", [](Lwo2Writer& b) {
            b.begin_sub("FKEY");
            // Three keys too many, 35 against a capacity of 32. The IKEY below is just as long, so
            // its surplus entries must be dropped too.
            for (int k = 0; k < GRADIENT_KEY_CAPACITY + 3; k++)
                b.f4(static_cast<float>(k)).f4(0).f4(0).f4(0).f4(1);
            b.end_sub();
            b.begin_sub("IKEY");
            for (int k = 0; k < GRADIENT_KEY_CAPACITY + 3; k++) b.u2(1);
            b.end_sub();
        });
    };
    ASSERT_EQ(load(surface_file([](Lwo2Writer&) {}, keys)), 0);
    EXPECT_EQ(layer(0).key_count, GRADIENT_KEY_CAPACITY);
    // The inputs count up from 0, so the last key kept must have input 31. This shows that the
    // tail was cut and not the beginning.
    EXPECT_FLOAT_EQ(layer(0).keys[GRADIENT_KEY_CAPACITY - 1].input, GRADIENT_KEY_CAPACITY - 1.0f);
    ASSERT_EQ(log.lines.size(), 1u);
    // The message has its numbers spelled out, while the loops use the constant. Changing
    // GRADIENT_KEY_CAPACITY means changing this text as well; the same goes for
    // SHADING_LAYER_LIMIT and the 66 and 64 further down.
    EXPECT_EQ(log.lines[0],
              "Warning : fixture.lwo: surface A: a gradient has 35 keys, the first 32 are kept");

    // Clears the log too, so that the second half can again expect exactly one line.
    reset();
    auto blocks = [](Lwo2Writer& w) {
        for (int i = 0; i < SHADING_LAYER_LIMIT + 2; i++) block(w, "PROC", "\x80", "DIFF");
    };
    ASSERT_EQ(load(surface_file([](Lwo2Writer&) {}, blocks)), 0);
    EXPECT_EQ(shading().layer_count, SHADING_LAYER_LIMIT);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Warning : fixture.lwo: surface A has 66 texture layers, the first 64 are kept");
}

TEST_F(ShadingReadTest, AClipCloningAnotherShowsItsImage) {
    std::string wood = image("objects/wood.tga");
    auto clips = [&](Lwo2Writer& w) {
        w.still_clip(1, wood);
        // An XREF clip holds the number of the clip it clones and a string. It has no image path
        // of its own.
        w.begin_chunk("CLIP").u4(2).begin_sub("XREF").u4(1).s0("wood.tga (1)").end_sub().end_chunk();
    };
    auto body = [](Lwo2Writer& w) {
        Lwo2ImageBlock b;
        b.clip = 2;
        b.projection = 0;
        w.image_block(b);
    };
    ASSERT_EQ(load_at(surface_file(clips, body)), 0);
    const SurfaceRecord& surface = object.surfaces[0];
    // The classic fields show the clone too.
    EXPECT_EQ(surface.texture, &object.textures[1]);
    // The clone gets its own texture record, whose alias points to the original. Surface and layer
    // point to the clone's record, not straight to the original, so code that needs the image has
    // to follow alias.
    EXPECT_EQ(object.textures[1].alias, &object.textures[0]);
    ASSERT_EQ(surface.shading.layer_count, 1);
    EXPECT_EQ(layer(0).texture, &object.textures[1]);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ShadingReadTest, ClonesOfThemselvesOfLaterClipsOrInACycleHaveNoImage) {
    struct Case {
        const char* what;
        // The clips are written in this order, and the order decides the outcome: a clone can only
        // use a clip that already has an image. In the cycle, clip 1 fails because clip 2 comes
        // later, and clip 2 then fails because clip 1 got no image.
        std::vector<std::pair<uint32_t, uint32_t>> clones; // clip, the clip it clones
        std::vector<std::string> warnings;
    } cases[] = {
        {"itself",
         {{1, 1}},
         {"Warning : objects/thing.lwo: clip 1 clones clip 1, which has no image before it; the clip has "
          "none"}},
        {"a cycle",
         {{1, 2}, {2, 1}},
         {"Warning : objects/thing.lwo: clip 1 clones clip 2, which has no image before it; the clip has "
          "none",
          "Warning : objects/thing.lwo: clip 2 clones clip 1, which has no image before it; the clip has "
          "none"}},
        {"no clip",
         {{1, 9}},
         {"Warning : objects/thing.lwo: clip 1 clones clip 9, which has no image before it; the clip has "
          "none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        auto clips = [&](Lwo2Writer& w) {
            for (auto clone : c.clones)
                w.begin_chunk("CLIP")
                    .u4(clone.first)
                    .begin_sub("XREF")
                    .u4(clone.second)
                    .s0("x")
                    .end_sub()
                    .end_chunk();
        };
        // The path given here is the name that the expected warnings begin with.
        ASSERT_EQ(load(surface_file(clips, [](Lwo2Writer&) {}), "objects/thing.lwo"), 0);
        for (int32_t i = 0; i < object.texture_count; i++) EXPECT_STREQ(object.textures[i].path, "");
        // The loop above would also pass with no textures at all. Comparing the whole log shows
        // that each clone was examined and reported once, in file order.
        EXPECT_EQ(log.lines, c.warnings);
    }
}

TEST_F(ShadingReadTest, AnImageSequenceRegistersItsFramesAndShowsTheFirst) {
    for (int k : {1, 2, 4}) image("objects/seq0" + std::to_string(k) + ".tga"); // seq03 is missing
    std::string prefix = dir.at("objects/seq");
    auto clips = [&](Lwo2Writer& w) {
        // Two digits, looping, offset 1 (frame n shows image n + 1), frames 0 to 3.
        w.begin_chunk("CLIP").u4(1).begin_sub("ISEQ").u1(2).u1(1).u2(1).u2(0).u2(0).u2(3);
        // The prefix and the suffix enclose the number, which is padded to the digit count: frame
        // 0 plus offset 1 gives "seq" + "01" + ".tga".
        w.s0(prefix).s0(".tga").end_sub().end_chunk();
    };
    auto body = [](Lwo2Writer& w) {
        Lwo2ImageBlock b;
        b.projection = 0;
        w.image_block(b);
    };
    ASSERT_EQ(load_at(surface_file(clips, body)), 0);
    const SurfaceRecord& surface = object.surfaces[0];
    EXPECT_EQ(surface.texture, &object.textures[0]);
    EXPECT_EQ(object.textures[0].name, prefix + "01.tga");
    const TextureLayer& l = layer(0);
    // The count is 4 although one file is missing: the gap keeps its place, so later frames do not
    // move up.
    ASSERT_EQ(l.sequence_count, 4);
    EXPECT_EQ(l.sequence_first, 0);
    EXPECT_EQ(l.sequence_loop, 1);
    // Frame 2 would show image 03, which is missing, so 02 stands in for it. Frame 4 loops back to
    // frame 0 and shows 01. Frame -3 lies before the first frame and shows 01 as well; wrapping it
    // round the four frames would have given frame 1 and image 02.
    struct Frame {
        float frame;
        const char* shows;
    } frames[] = {{0, "seq01.tga"}, {1.5f, "seq02.tga"}, {2, "seq02.tga"},
                  {3, "seq04.tga"}, {4, "seq01.tga"},    {-3, "seq01.tga"}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.frame);
        EXPECT_EQ(shading_layer_texture(&l, f.frame)->name, dir.at("objects/" + std::string(f.shows)));
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(
                  "clip 1: 1 of the 4 images of its sequence are missing, each shows the one before it"),
              std::string::npos)
        << log.lines[0];
    // Released by hand so that the block count can be checked: what the sequence allocated has to
    // go with the object.
    EXPECT_EQ(object_release(&object), 0);
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(ShadingReadTest, ALongSequenceIsCutWithAWarning) {
    image("objects/f0000.tga");
    auto clips = [](Lwo2Writer& w) {
        // Frames 0 to 30000 with both ends included make 30001 images. The four-digit number turns
        // frame 0 into f0000, the one image on disk.
        w.begin_chunk("CLIP").u4(1).begin_sub("ISEQ").u1(4).u1(0).u2(0).u2(0).u2(0).u2(30000);
        w.s0("f").s0(".tga").end_sub().end_chunk();
    };
    ASSERT_EQ(load_at(surface_file(clips, [](Lwo2Writer&) {})), 0);
    ASSERT_NE(object.sequences, nullptr);
    // The stored count is the limit itself, not the length that the file asked for.
    EXPECT_EQ(object.sequences[0].count, SHADING_SEQUENCE_LIMIT);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("clip 1 is a sequence of 30001 images, the first 120 are shown"),
              std::string::npos);
}

TEST_F(ShadingReadTest, LightWave5SurfacesAreMappedOntoTheSameRecord) {
    image("objects/wood.tga");
    Lwo2Writer w("LWOB");
    lwob_surface_names(&w, {"A"});
    w.points(lwo2_square_points());
    lwob_polygons(&w, {lwob_face({0, 1, 2, 3})});
    w.begin_chunk("SURF").s0("A");
    // Colours are bytes in LWOB: 51 / 255 gives the 0.2 checked below.
    w.begin_sub("COLR").u1(255).u1(0).u1(51).u1(0).end_sub();
    // Bit 8 turns on both sides and bit 3 colour highlights, which become double_sided 1 and
    // color_highlights 1.0.
    w.begin_sub("FLAG").u2(1 << 8 | 1 << 3).end_sub();
    w.begin_sub("SPEC").u2(128).end_sub();
    w.begin_sub("VSPC").f4(0.75f).end_sub();
    w.begin_sub("GLOS").u2(64).end_sub();
    w.begin_sub("RFLT").u2(2).end_sub();
    w.begin_sub("RIMG").s0("wood.tga").end_sub();
    // CTEX opens a texture on the colour channel, and the T sub-chunks after it describe that
    // texture until the next one opens.
    w.begin_sub("CTEX").s0("Cylindrical Image Map").end_sub();
    // Bit 1 selects the Y axis, stored as axis 1, and bit 5 turns on pixel blending.
    w.begin_sub("TFLG").u2(1 << 1 | 1 << 5).end_sub();
    w.begin_sub("TSIZ").f4(2).f4(3).f4(4).end_sub();
    w.begin_sub("TIMG").s0("wood.tga").end_sub();
    w.begin_sub("TWRP").u2(1).u2(3).end_sub();
    // BTEX opens a second texture, on the bump channel, so TFP0, TIP0 and TAMP go to layer 1 and
    // leave the image layer alone.
    w.begin_sub("BTEX").s0("Fractal Noise").end_sub();
    w.begin_sub("TFP0").f4(0.5f).end_sub();
    w.begin_sub("TIP0").u2(3).end_sub();
    w.begin_sub("TAMP").f4(4).end_sub();
    w.end_chunk();
    ASSERT_EQ(load_at(w.finish()), 0);
    const SurfaceShading& s = shading();
    EXPECT_FLOAT_EQ(s.color[2], 0.2f);
    EXPECT_EQ(s.double_sided, 1);
    EXPECT_FLOAT_EQ(s.color_highlights, 1.0f);
    EXPECT_FLOAT_EQ(s.specular, 0.75f); // VSPC after SPEC decides
    // LWOB stores the specular exponent itself, here 64, which is 2 to the power 6. LWO2's scale
    // puts the exponent at 2 to the power (10 g + 2), so g is (6 - 2) / 10 = 0.4.
    EXPECT_NEAR(s.glossiness, 0.4f, 1e-6f);
    ASSERT_NE(s.reflection_texture, nullptr);
    EXPECT_STREQ(s.reflection_texture->name, "wood.tga");
    ASSERT_EQ(s.layer_count, 2);
    const TextureLayer& image_layer = layer(0);
    EXPECT_EQ(image_layer.kind, LAYER_IMAGE);
    EXPECT_EQ(image_layer.projection, PROJECTION_CYLINDRICAL);
    EXPECT_EQ(image_layer.axis, 1);
    EXPECT_EQ(image_layer.pixel_blending, 1);
    EXPECT_EQ(triple(image_layer.size, 0), (std::vector<float>{2, 3, 4}));
    EXPECT_EQ(image_layer.texture, s.reflection_texture); // one record for one name
    EXPECT_EQ(image_layer.wrap_width, WRAP_EDGE);
    EXPECT_EQ(image_layer.wrap_height, WRAP_MIRROR);
    const TextureLayer& bump = layer(1);
    EXPECT_EQ(bump.kind, LAYER_PROCEDURAL);
    EXPECT_EQ(bump.channel, CHANNEL_BUMP);
    EXPECT_EQ(bump.procedural_kind, PROCEDURAL_FRACTAL_NOISE);
    // As LWO2's FUNC data: the frequencies (TIP0) first, then TFP0.
    ASSERT_EQ(bump.param_count, 2);
    EXPECT_FLOAT_EQ(bump.params[0], 3.0f);
    EXPECT_FLOAT_EQ(bump.params[1], 0.5f);
    EXPECT_FLOAT_EQ(bump.amplitude, 4.0f);
    // The classic fields: a cylindrical map is not drawn, the reflection map is the image.
    EXPECT_EQ(object.surfaces[0].projection, PROJECTION_SPHERICAL);
}

// LightWave 5 smooths by FLAG: up to SMAN, or Modeler's 89.5 degrees without one; never without
// the flag, whatever SMAN says.
TEST_F(ShadingReadTest, LightWave5SmoothingFollowsItsFlag) {
    struct Case {
        const char* what;
        uint16_t flags;
        float smoothing; // SMAN, 0: none written
        float angle;
    } cases[] = {
        {"flag and SMAN", 1 << 2, 0.5f, 0.5f},
        {"flag alone", 1 << 2, 0.0f, 89.5f * 3.14159265f / 180.0f},
        {"SMAN alone", 0, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        Lwo2Writer w("LWOB");
        lwob_surface_names(&w, {"A"});
        w.points(lwo2_square_points());
        lwob_polygons(&w, {lwob_face({0, 1, 2, 3})});
        LwobSurface surface;
        surface.name = "A";
        surface.flags = c.flags;
        surface.smoothing = c.smoothing;
        lwob_surface(&w, surface);
        ASSERT_EQ(load(w.finish()), 0);
        EXPECT_NEAR(shading().smoothing_angle, c.angle, 1e-6f);
    }
}

// Real files: the layers as LightWave wrote them.
TEST_F(ShadingReadTest, CorpusFilesGiveTheirLayers) {
    std::string corpus = corpus_locate_dir();
    // Without the corpus the test ends here as skipped, not as failed.
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    std::string planar = corpus + "/LWO/LWO2/MappingModes/earth_planar_z.lwo";
    ASSERT_EQ(object_load(&object, planar.c_str(), 1.0f), 0);
    int32_t index = surface_find(&object, "Default");
    ASSERT_GE(index, 0);
    const SurfaceRecord& earth = object.surfaces[index];
    ASSERT_EQ(earth.shading.layer_count, 1);
    const TextureLayer& map = earth.shading.layers[0];
    EXPECT_EQ(map.kind, LAYER_IMAGE);
    EXPECT_EQ(map.projection, PROJECTION_PLANAR);
    EXPECT_EQ(map.axis, 2);
    EXPECT_EQ(map.texture, earth.texture);
    EXPECT_NE(map.texture, nullptr);
    EXPECT_FLOAT_EQ(map.wrap_width_count, 2.0f);
    EXPECT_EQ(triple(map.size, 0), triple(earth.texture_size, 0));
    // Copied into a vector because earth and map refer into the object, which reset() clears; the
    // second load is compared with this copy.
    std::vector<float> size = triple(map.size, 0);

    // The same file with a procedural after its image: the image layer keeps its own axis and
    // size, the procedural has its own, and the classic fields take the last block's, as before.
    reset();
    std::string extended = dir.write(
        "earth.lwo", with_block(read_file_bytes(planar), [](Lwo2Writer& w) {
            const float center[3] = {0, 0, 0}, proc_size[3] = {7, 7, 7};
            block(w, "PROC", "\x90", "DIFF", [&](Lwo2Writer& b) {
                texture_map(b, center, proc_size);
                b.begin_sub("AXIS").u2(0).end_sub().begin_sub("FUNC").s0("Dots").f4(0.5f).f4(0.1f).end_sub();
            });
        }));
    std::string image_path = corpus + "/LWO/LWO2/MappingModes/earthSpherical.jpg";
    // The extended object stands in the temporary directory, away from the corpus, so its image is
    // copied beside it.
    dir.write("earthSpherical.jpg", read_file_bytes(image_path));
    ASSERT_EQ(object_load(&object, extended.c_str(), 1.0f), 0);
    const SurfaceRecord& both = object.surfaces[surface_find(&object, "Default")];
    ASSERT_EQ(both.shading.layer_count, 2);
    EXPECT_EQ(both.shading.layers[0].axis, 2);
    EXPECT_EQ(triple(both.shading.layers[0].size, 0), size);
    EXPECT_EQ(both.shading.layers[1].axis, 0);
    EXPECT_EQ(triple(both.shading.layers[1].size, 0), (std::vector<float>{7, 7, 7}));
    EXPECT_EQ(both.shading.layers[1].procedural_kind, PROCEDURAL_DOTS);
    EXPECT_EQ(both.axis, 0);
    EXPECT_EQ(triple(both.texture_size, 0), (std::vector<float>{7, 7, 7}));

    reset();
    std::string ngon = corpus + "/blender/LWO2/ngon/ngon2.lwo";
    ASSERT_EQ(object_load(&object, ngon.c_str(), 1.0f), 0);
    // Counts the layers that were really checked. Without the test at the end, a file that gave no
    // fractal noise would pass with nothing compared.
    int procedurals = 0;
    for (int32_t s = 0; s < object.surface_count; s++)
        for (int32_t i = 0; i < object.surfaces[s].shading.layer_count; i++) {
            const TextureLayer& l = object.surfaces[s].shading.layers[i];
            if (l.procedural_kind != PROCEDURAL_FRACTAL_NOISE) continue;
            procedurals++;
            // 3 frequencies, then contrast and small power.
            ASSERT_EQ(l.param_count, 3);
            EXPECT_FLOAT_EQ(l.params[0], 3.0f);
            EXPECT_FLOAT_EQ(l.params[2], 0.5f);
            EXPECT_EQ(l.projection, PROJECTION_NONE);
        }
    EXPECT_GT(procedurals, 0);
}

// Base channels as LightWave wrote them.
TEST_F(ShadingReadTest, CorpusFilesGiveTheirBaseChannels) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    // Expected values for the surface "Default" of each file; the smoothing angle is in radians,
    // and about 1.5625 is 89.5 degrees.
    struct Case {
        const char* file;
        float specular, glossiness, transparency, translucency, smoothing;
        int double_sided;
    } cases[] = {
        // Named for 10 %, the file's GLOS holds 0.2: the value read is the file's.
        {"sphere_with_mat_gloss_10pc.lwo", 1.0f, 0.2f, 0.0f, 0.0f, 1.5626f, 0},
        {"transparency.lwo", 1.0f, 0.6f, 0.5f, 0.3f, 1.5625f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        reset();
        std::string path = corpus + "/LWO/LWO2/" + c.file;
        ASSERT_EQ(object_load(&object, path.c_str(), 1.0f), 0);
        const SurfaceShading& s = object.surfaces[surface_find(&object, "Default")].shading;
        EXPECT_FLOAT_EQ(s.color[0], 1.0f);
        EXPECT_NEAR(s.color[1], 0.5f, 0.01f);
        EXPECT_FLOAT_EQ(s.specular, c.specular);
        EXPECT_NEAR(s.glossiness, c.glossiness, 1e-6f);
        EXPECT_NEAR(s.transparency, c.transparency, 1e-6f);
        EXPECT_NEAR(s.translucency, c.translucency, 1e-6f);
        // The tolerance is wider here because the table gives the angle to four decimals.
        EXPECT_NEAR(s.smoothing_angle, c.smoothing, 1e-3f);
        EXPECT_FLOAT_EQ(s.refraction_index, 1.0f);
        EXPECT_EQ(s.double_sided, c.double_sided);
    }
}

// Every object of the corpus, loaded forgivingly: its layers stand in ordinal order, each has a
// kind its header gave, image layers a projection, and every texture is one the object owns.
TEST_F(ShadingReadTest, EveryCorpusObjectGivesSoundLayers) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    int32_t layers = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (entry.path().extension() != ".lwo") continue;
        std::string path = entry.path().string();
        SCOPED_TRACE(path);
        reset();
        std::vector<uint8_t> bytes = read_file_bytes(path);
        FileBuffer file = {};
        text_copy(file.path, sizeof file.path, path.c_str());
        file.size = static_cast<uint32_t>(bytes.size());
        // The buffer points into bytes and does not copy them, so the vector has to live until the
        // load is over.
        file.data = bytes.data();
        ObjectRequest request = {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, 1};
        // A file that cannot be loaded is passed over, not counted as a failure; this test is
        // about the layers of those that can.
        if (object_load_layer(&object, path.c_str(), &file, &request, 1.0f) != 0) continue;
        for (int32_t s = 0; s < object.surface_count; s++) {
            const SurfaceShading& shading = object.surfaces[s].shading;
            for (int32_t i = 0; i < shading.layer_count; i++) {
                const TextureLayer& l = shading.layers[i];
                layers++;
                if (i > 0) {
                    // Equal ordinals are allowed, hence "not greater". strcmp compares unsigned
                    // bytes, which puts ordinals from 0x80 upward in the right order.
                    EXPECT_LE(strcmp(shading.layers[i - 1].ordinal, l.ordinal), 0);
                }
                EXPECT_TRUE(l.kind >= LAYER_IMAGE && l.kind <= LAYER_GRADIENT) << l.kind;
                if (l.kind == LAYER_IMAGE) {
                    EXPECT_TRUE(l.projection >= PROJECTION_PLANAR && l.projection <= PROJECTION_UV);
                }
                // The pointer must be null or lie between the first texture record and the end of
                // the array, so that a layer does not refer to memory the object does not hold.
                bool owned = l.texture == nullptr || (l.texture >= object.textures &&
                                                      l.texture < object.textures + object.texture_count);
                EXPECT_TRUE(owned);
            }
        }
    }
    // Guards against a run in which nearly nothing was loaded and the checks above had nothing to
    // look at.
    EXPECT_GT(layers, 20);

    // A shader block is no texture layer: the surface names the shader.
    reset();
    std::string fresnel = corpus + "/LWO/LWO2/shader_test/fastFresnel.lwo";
    ASSERT_EQ(object_load(&object, fresnel.c_str(), 1.0f), 0);
    const SurfaceRecord& surface = object.surfaces[surface_find(&object, "Default")];
    EXPECT_EQ(surface.shading.layer_count, 0);
    EXPECT_STREQ(surface.shading.shaders, "LW_FastFresnel");
}
