#include "tests/support/shading_fixture.h"

#include "content/writer/lwo2_writer.h"
#include "content/writer/lwob_writer.h"
#include "content/writer/tga_writer.h"
#include "object/shading.h"

#include <cstring>

namespace {

typedef std::vector<uint8_t> Bytes;

std::vector<Lwo2Point> square(void) {
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
}

void header(Lwo2Writer& w, const char* kind, const char* ordinal, const char* channel) {
    w.begin_sub(kind).s0(ordinal);
    w.begin_sub("CHAN").id4(channel).end_sub();
    w.begin_sub("OPAC").u2(0).f4(0.5f).vx(0).end_sub();
    w.begin_sub("ENAB").u2(1).end_sub();
    w.end_sub();
    w.begin_sub("TMAP");
    w.begin_sub("CNTR").f4(0).f4(0.5f).f4(0).vx(0).end_sub();
    w.begin_sub("SIZE").f4(1).f4(2).f4(1).vx(0).end_sub();
    w.begin_sub("OREF").s0("(none)").end_sub();
    w.end_sub();
}

void image_block(Lwo2Writer& w, const char* ordinal, uint32_t clip) {
    w.begin_sub("BLOK");
    header(w, "IMAP", ordinal, "COLR");
    w.begin_sub("PROJ")
        .u2(0)
        .end_sub()
        .begin_sub("AXIS")
        .u2(2)
        .end_sub()
        .begin_sub("IMAG")
        .vx(clip)
        .end_sub();
    w.begin_sub("WRAP").u2(1).u2(2).end_sub().begin_sub("WRPW").f4(2).vx(0).end_sub();
    w.end_sub();
}

void surface_blocks(Lwo2Writer& w) {
    image_block(w, "\x80", 2);
    w.begin_sub("BLOK");
    header(w, "PROC", "\x81", "DIFF");
    w.begin_sub("AXIS").u2(1).end_sub().begin_sub("VALU").f4(0.8f).end_sub();
    w.begin_sub("FUNC").s0("Fractal Noise").u4(3).f4(0.5f).f4(0.5f).end_sub();
    w.end_sub();
    w.begin_sub("BLOK");
    header(w, "GRAD", "\x82", "LUMI");
    w.begin_sub("PNAM")
        .s0("Slope")
        .end_sub()
        .begin_sub("GRST")
        .f4(0)
        .end_sub()
        .begin_sub("GREN")
        .f4(90)
        .end_sub();
    w.begin_sub("FKEY");
    for (int k = 0; k < GRADIENT_KEY_CAPACITY + 2; k++)
        w.f4(static_cast<float>(k)).f4(1).f4(0.5f).f4(0).f4(1);
    w.end_sub().begin_sub("IKEY").u2(0).u2(1).u2(2).end_sub();
    w.end_sub();
    image_block(w, "\x80", 3);
}

// The colour's three envelopes as LightWave writes them (indices 1, 2, 3, typed R, G, B), and the
// luminosity's (index 4): three keys, a linear span, a Bezier span with its tangents, the
// behaviours, a channel modifier and a name.
void envelopes(Lwo2Writer& w) {
    for (uint16_t k = 0; k < 3; k++) {
        w.begin_chunk("ENVL").vx(1u + k).begin_sub("TYPE").u2(static_cast<uint16_t>(0x040A + k)).end_sub();
        w.begin_sub("PRE ").u2(1).end_sub().begin_sub("KEY ").f4(0).f4(0.2f * k).end_sub();
        w.begin_sub("SPAN").id4("TCB ").f4(0).f4(0).f4(0).end_sub().begin_sub("POST").u2(1).end_sub().end_chunk();
    }
    w.begin_chunk("ENVL").vx(4).begin_sub("TYPE").u2(0x0400).end_sub().begin_sub("PRE ").u2(1).end_sub();
    w.begin_sub("KEY ").f4(0).f4(0).end_sub().begin_sub("SPAN").id4("TCB ").f4(0).f4(0).f4(0).end_sub();
    w.begin_sub("KEY ").f4(1).f4(1).end_sub().begin_sub("SPAN").id4("LINE").end_sub();
    w.begin_sub("KEY ").f4(2).f4(0.5f).end_sub().begin_sub("SPAN").id4("BEZI").f4(0).f4(0).end_sub();
    w.begin_sub("POST").u2(1).end_sub().begin_sub("CHAN").s0("Noisy").u2(1).end_sub();
    w.begin_sub("NAME").s0("Shade.Luminosity").end_sub().end_chunk();
}

Bytes lwo2_object(void) {
    Lwo2Writer w;
    w.tags({"Shade"}).layer().points(square()).bbox(square()).polygons({{0, 1, 2, 3}});
    w.still_clip(1, "Images/shade.tga");
    w.begin_chunk("CLIP").u4(2).begin_sub("XREF").u4(1).s0("shade (1)").end_sub().end_chunk();
    w.begin_chunk("CLIP").u4(3).begin_sub("ISEQ").u1(0).u1(1).u2(0).u2(0).u2(1).u2(3);
    w.s0("Images/seq").s0(".tga").end_sub().end_chunk();
    w.begin_chunk("CLIP").u4(4).begin_sub("XREF").u4(4).s0("itself").end_sub().end_chunk();
    w.polygon_tags({0});
    envelopes(w);
    w.begin_chunk("SURF").s0("Shade").s0("");
    w.begin_sub("COLR").f4(0.9f).f4(0.5f).f4(0.1f).vx(1).end_sub();
    for (const char* id :
         {"DIFF", "LUMI", "SPEC", "GLOS", "REFL", "TRAN", "TRNL", "BUMP", "CLRH", "CLRF", "RIND"})
        w.begin_sub(id).f4(0.25f).vx(strcmp(id, "LUMI") == 0 ? 4 : 0).end_sub();
    w.begin_sub("SMAN")
        .f4(1.5f)
        .end_sub()
        .begin_sub("SIDE")
        .u2(3)
        .end_sub()
        .begin_sub("RIMG")
        .vx(1)
        .end_sub();
    w.begin_sub("VCOL").f4(1).vx(0).id4("RGB ").s0("paint").end_sub();
    surface_blocks(w);
    w.end_chunk();
    return w.finish();
}

Bytes lwob_object(void) {
    Lwo2Writer w("LWOB");
    lwob_surface_names(&w, {"Old"});
    w.points(square());
    lwob_polygons(&w, {lwob_face({0, 1, 2, 3})});
    w.begin_chunk("SURF").s0("Old");
    w.begin_sub("COLR").u1(200).u1(100).u1(50).u1(0).end_sub();
    w.begin_sub("FLAG").u2(1 << 2 | 1 << 8).end_sub();
    for (const char* id : {"LUMI", "DIFF", "SPEC", "REFL", "TRAN"}) w.begin_sub(id).u2(64).end_sub();
    for (const char* id : {"VLUM", "VDIF", "VSPC", "VRFL", "VTRN"}) w.begin_sub(id).f4(0.3f).end_sub();
    w.begin_sub("GLOS").u2(256).end_sub().begin_sub("SMAN").f4(1).end_sub();
    w.begin_sub("RFLT").u2(2).end_sub().begin_sub("RIMG").s0("Images/shade.tga").end_sub();
    w.begin_sub("CTEX").s0("Planar Image Map").end_sub().begin_sub("TFLG").u2(1 << 1 | 1 << 5).end_sub();
    w.begin_sub("TSIZ").f4(1).f4(1).f4(1).end_sub().begin_sub("TIMG").s0("Images/seq1.tga").end_sub();
    w.begin_sub("TWRP").u2(2).u2(3).end_sub().begin_sub("TAAS").f4(0.5f).end_sub();
    // A layer the classic fields do not draw: its image is registered for the look alone.
    w.begin_sub("DTEX").s0("Spherical Image Map").end_sub().begin_sub("TFLG").u2(1 << 2).end_sub();
    w.begin_sub("TIMG").s0("Images/seq3.tga").end_sub();
    w.begin_sub("BTEX").s0("Crumple").end_sub().begin_sub("TFLG").u2(1).end_sub();
    w.begin_sub("TIP0")
        .u2(4)
        .end_sub()
        .begin_sub("TFP0")
        .f4(0.5f)
        .end_sub()
        .begin_sub("TAMP")
        .f4(2)
        .end_sub();
    w.begin_sub("TCLR").u1(10).u1(20).u1(30).u1(0).end_sub().begin_sub("TVAL").u2(128).end_sub();
    w.end_chunk();
    return w.finish();
}

} // namespace

std::map<std::string, Bytes> shading_fixture_files(void) {
    Bytes pixel = tga_writer_encode(tga_picture_filled(2, 2, 0x40, 0x80, 0xC0, 0xFF), TgaWriterOptions());
    return {{"Objects/shading.lwo", lwo2_object()},
            {"Objects/shading5.lwo", lwob_object()},
            {"Images/shade.tga", pixel},
            {"Images/seq1.tga", pixel},
            {"Images/seq3.tga", pixel}};
}
