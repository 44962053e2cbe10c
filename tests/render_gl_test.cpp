// Scene rendering offscreen: lights, camera, hierarchy and projection, as golden images where
// pixels show them and as OpenGL state where they do not.
#include "tests/support/render_fixture.h"

#include "render/classic_object.h"
#include "render/classic_scene.h"

#include <cstring>

namespace {

// A smooth white sphere of radius 0.6 in front of the camera.
ObjectSpec white_sphere() {
    ObjectSpec spec;
    spec.mesh = mesh_sphere(0.6f, 16, 10);
    spec.surfaces = {surface_named("White", 1, 1, 1, true)};
    return spec;
}

std::vector<float> modelview() {
    std::vector<float> m(16);
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

void expect_matrix_near(const Matrix4& ours, const std::vector<float>& opengl, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(ours.m[i], opengl[static_cast<size_t>(i)], tolerance) << "entry " << i;
}

} // namespace

using RenderTest = RenderFixture;

TEST_F(RenderTest, EachLightTypeAndTheAmbientTerm) {
    struct Case {
        const char* golden;
        int file_type; // -1: no light, the ambient term alone
        float color[3];
        float intensity;
        Placement place;
    } cases[] = {
        {"light_ambient", -1, {0, 0, 0}, 0, Placement()},
        {"light_point", 1, {1, 0.8f, 0.5f}, 0.9f, placed_at(-1.5f, 1.5f, 6)},
        {"light_spot", 2, {0.5f, 1, 0.5f}, 0.9f, placed_at(1.5f, -1.5f, -4)},
        {"light_distant", 0, {0.6f, 0.7f, 1}, 0.5f, placed_at(0, 0, 0, 0.5f, 0.4f)},
    };
    write_object("sphere", white_sphere());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        LwsWriter w;
        scene_start(&w);
        lws_triple(&w, "AmbientColor", 0.3f, 0.4f, 1.0f);
        lws_value(&w, "AmbientIntensity", c.file_type < 0 ? 0.5f : 0.1f);
        scene_object(&w, "sphere", placed_at(0, 0, 3));
        if (c.file_type >= 0)
            scene_light(&w, "Light", c.file_type, c.color[0], c.color[1], c.color[2], c.intensity, c.place);
        scene_camera(&w);
        Scene* scene = load(&w);
        ASSERT_NE(scene, nullptr);
        draw(scene);
        expect_golden(c.golden, frame());
        expect_no_gl_error();
    }
}

TEST_F(RenderTest, ASmoothSurfaceKeepsItsColourFromFrameToFrame) {
    // The default material is set again every frame while the surface's colour is still the
    // current one: the surface must not fall back to the default grey on the second frame.
    ObjectSpec red = white_sphere();
    red.surfaces = {surface_named("Red", 1, 0, 0, true)};
    write_object("sphere", red);
    LwsWriter w;
    scene_start(&w);
    lws_value(&w, "AmbientIntensity", 1.0f);
    scene_object(&w, "sphere", placed_at(0, 0, 3));
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    std::vector<uint8_t> first = frame();
    EXPECT_EQ(pixel(first, 80, 60)[0], 255);
    EXPECT_EQ(pixel(first, 80, 60)[1], 0);
    for (int i = 0; i < 2; i++) {
        draw(scene);
        EXPECT_EQ(frame(), first) << "frame " << i + 2;
    }
}

TEST_F(RenderTest, TenLightsOfWhichTheFirstEightLightTheScene) {
    // Eight dim red lights all round the sphere, then two bright green ones: no green may show.
    write_object("sphere", white_sphere());
    LwsWriter w;
    scene_start(&w);
    lws_value(&w, "AmbientIntensity", 0.0f);
    scene_object(&w, "sphere", placed_at(0, 0, 3));
    for (int i = 0; i < 10; i++) {
        float angle = 6.2831853f * static_cast<float>(i) / 8.0f;
        bool extra = i >= 8;
        scene_light(&w, "Lamp" + std::to_string(i), 1, extra ? 0.0f : 0.3f + 0.05f * static_cast<float>(i),
                    extra ? 1.0f : 0.0f, extra ? 0.0f : 0.1f, extra ? 1.0f : 0.25f,
                    placed_at(2 * cosf(angle), 2 * sinf(angle), 6));
    }
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    expect_golden("ten_lights", rgb);
    int greenest = 0;
    for (size_t i = 1; i < rgb.size(); i += 3) greenest = std::max(greenest, int(rgb[i]));
    EXPECT_EQ(greenest, 13); // the backdrop's
    ASSERT_EQ(frame_record->light_count, 10);
    for (int n = 0; n < 10; n++) {
        EXPECT_EQ(frame_record->lights[n].number, n);
        if (n < 8) {
            EXPECT_FALSE(glIsEnabled(static_cast<GLenum>(GL_LIGHT0 + n))) << "left enabled: " << n;
        }
    }
    expect_no_gl_error();
}

TEST_F(RenderTest, LightsOutsideTheEightOrOfNoTypeAreRefusedWithoutTouchingOpenGl) {
    struct Case {
        const char* what;
        int32_t number;
        int32_t type;
        int setup;
        int disable;
    } cases[] = {
        {"point", 0, LIGHT_POINT, 0, 0},
        {"spot, the last number", 7, LIGHT_SPOT, 0, 0},
        {"distant", 3, LIGHT_DISTANT, 0, 0},
        {"the ninth", 8, LIGHT_POINT, -1, -1},
        {"no type", 2, LIGHT_NONE, -1, 0},
        {"type 4", 2, 4, -1, 0},
        {"below the first", -1, LIGHT_POINT, -1, -1},
    };
    frame_record->item_count = 1; // the light's own placement: none
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameLight light = {};
        light.number = c.number;
        light.type = c.type;
        light.intensity = 1.0f;
        EXPECT_EQ(light_setup(frame_record, &light), c.setup);
        if (c.setup == 0) {
            EXPECT_TRUE(glIsEnabled(static_cast<GLenum>(GL_LIGHT0 + c.number)));
        }
        EXPECT_EQ(light_disable(&light), c.disable);
        if (c.disable == 0) {
            EXPECT_FALSE(glIsEnabled(static_cast<GLenum>(GL_LIGHT0 + c.number)));
        }
        expect_no_gl_error();
    }
    EXPECT_EQ(light_setup(frame_record, nullptr), -2);
    EXPECT_EQ(light_setup(nullptr, &frame_record->lights[0]), -2);
    EXPECT_EQ(light_disable(nullptr), -2);
    EXPECT_EQ(camera_view_apply(nullptr), -2);
    EXPECT_EQ(scene_render(nullptr), -2);
}

TEST_F(RenderTest, AnItemHierarchyWithPivots) {
    // A null arm, turned by its bank and half dissolved, carries a bar that turns about its
    // pivot (its middle), which carries a small tilted tile at half scale.
    ObjectSpec bar;
    bar.mesh = mesh_quad(0, -0.08f, 1, 0.08f);
    bar.surfaces = {surface_named("Bar", 0.9f, 0.6f, 0.2f)};
    write_object("bar", bar);
    write_object("tile", flat_quad(-0.3f, -0.3f, 0.3f, 0.3f, 0.3f, 0.6f, 0.95f));
    LwsWriter w;
    scene_start(&w);
    lws_null_object(&w, "Arm");
    scene_place(&w, "ObjectMotion", placed_at(-0.3f, -0.3f, 3, 0, 0, 0.4f));
    lws_line(&w, "ObjectDissolve 0.5");
    scene_object(&w, "bar", placed_at(0.2f, 0, 0, 0, 0, 0.3f));
    lws_triple(&w, "PivotPosition", 0.5f, 0, 0);
    lws_parent(&w, 1, 0);
    Placement tile = placed_at(0.5f, 0.3f, 0, 0, 0, 0.5f);
    tile.scale[0] = tile.scale[1] = tile.scale[2] = 0.5f;
    scene_object(&w, "tile", tile);
    lws_parent(&w, 1, 1);
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    expect_golden("hierarchy_pivots", frame());
    // The null draws nothing, and its dissolve is not passed on to its children.
    ASSERT_EQ(frame_record->object_count, 2);
    EXPECT_EQ(frame_record->objects[0].object, scene->object_table[1]);
    EXPECT_EQ(frame_record->objects[0].opacity, 1.0f);
    EXPECT_EQ(frame_record->objects[0].transform.pivot_offset[0], -1.0f); // 0.5 x unit scale 2
    // The frame's model matrices are the placements the classic backend builds on the stack.
    for (int32_t n = 0; n < frame_record->object_count; n++) {
        SCOPED_TRACE(n);
        const FrameObject* drawn = &frame_record->objects[n];
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        std::vector<const ItemTransform*> chain;
        for (int32_t at = frame_record->items[drawn->item].parent; at >= 0; at = frame_record->items[at].parent)
            chain.insert(chain.begin(), &frame_record->items[at].transform);
        for (const ItemTransform* t : chain) object_transform_apply(t, 1.0f);
        object_transform_apply(&drawn->transform, drawn->factor);
        expect_matrix_near(drawn->model, modelview());
    }
    expect_no_gl_error();
}

// m = a x b for column-major 4 x 4 matrices.
static std::vector<float> multiply(const float* a, const float* b) {
    std::vector<float> m(16, 0.0f);
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}


TEST_F(RenderTest, ACameraTwoLevelsDeepSeesWhatItsChainPlacesItToSee) {
    // Camera -> A -> B, each turned: the view is the inverse of B, A and the camera applied as
    // the objects of that chain are, so view x placement is the identity.
    write_object("sphere", white_sphere());
    write_object("tile", flat_quad(-0.4f, -0.4f, 0.4f, 0.4f, 0.9f, 0.4f, 0.2f));
    LwsWriter w;
    scene_start(&w);
    lws_null_object(&w, "B");
    scene_place(&w, "ObjectMotion", placed_at(0.6f, 0.1f, -1, 0.35f, 0, 0));
    lws_null_object(&w, "A");
    scene_place(&w, "ObjectMotion", placed_at(0, 0.3f, 0.2f, 0, 0.2f, 0.25f));
    lws_parent(&w, 1, 0);
    scene_object(&w, "sphere", placed_at(0.2f, 0.2f, 3.5f));
    scene_object(&w, "tile", placed_at(-0.8f, -0.5f, 3));
    scene_light(&w, "Sun", 0, 1, 1, 1, 1, placed_at(0, 0, 0, 0.3f, 0.3f));
    scene_camera(&w, placed_at(0, 0, -0.4f, -0.3f, -0.2f, 0));
    lws_parent(&w, 1, 1);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    expect_golden("camera_two_levels", frame());

    std::vector<float> view = modelview();
    expect_matrix_near(frame_record->camera.view, view);
    const ItemTransform* b = &frame_record->items[0].transform;
    const ItemTransform* a = &frame_record->items[1].transform;
    const ItemTransform* camera = &frame_record->items[frame_record->camera.item].transform;
    glLoadIdentity();
    for (const ItemTransform* t : {b, a, camera}) object_transform_apply(t, 1.0f);
    std::vector<float> placement = modelview();
    std::vector<float> product = multiply(view.data(), placement.data());
    for (int i = 0; i < 16; i++) EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << "entry " << i;
    // The eye stands where the camera's chain places its origin.
    for (int i = 0; i < 3; i++) EXPECT_NEAR(frame_record->camera.position[i], placement[12 + i], 1e-5f);
    expect_no_gl_error();
}

TEST_F(RenderTest, TheProjectionComesFromTheZoomAndTheFrameSize) {
    // glFrustum(-w, w, -1 / zoom, 1 / zoom, 1, 1e14) with w = aspect / zoom: the matrix holds
    // 1 / w and zoom on its diagonal. FrameSize 640 480 at zoom 3.2 gives w = 0.41666 (2.4).
    Envelope zoom_envelope = {};
    EnvelopeKey key = {};
    key.value = 2.0f;
    zoom_envelope.keys = &key;
    zoom_envelope.key_count = 1;
    struct Case {
        const char* what;
        int32_t width, height;
        float zoom;
        const Envelope* envelope;
        int viewport[2];
        float x_scale, y_scale;
    } cases[] = {
        {"FrameSize 640 480, zoom 3.2", 640, 480, 3.2f, nullptr, {160, 120}, 2.4f, 3.2f},
        {"no FrameSize: the viewport's aspect", 0, 0, 3.2f, nullptr, {160, 80}, 1.6f, 3.2f},
        {"a frame without height", 640, 0, 3.2f, nullptr, {160, 80}, 1.6f, 3.2f},
        {"a minimised window too: 4 to 3", 0, 0, 3.2f, nullptr, {0, 1}, 2.4f, 3.2f},
        {"zoom 0: the default 3.2", 640, 480, 0.0f, nullptr, {160, 120}, 2.4f, 3.2f},
        {"a zoom envelope wins over the constant", 640, 480, 3.2f, &zoom_envelope, {160, 120}, 1.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Scene> scene = std::make_unique<Scene>();
        scene->frame_width = c.width;
        scene->frame_height = c.height;
        scene->zoom_factor = c.zoom;
        scene->zoom_envelope = const_cast<Envelope*>(c.envelope);
        SceneView view = view_of(scene.get());
        view.width = c.viewport[0];
        view.height = c.viewport[1];
        ASSERT_EQ(scene_evaluate(scene.get(), 0.0f, &view, frame_record), 0);
        projection_setup(frame_record);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_PROJECTION);
        double m[16];
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        EXPECT_NEAR(m[0], c.x_scale, 1e-5);
        EXPECT_NEAR(m[5], c.y_scale, 1e-5);
        EXPECT_NEAR(m[10], -1.0, 1e-9); // -(far + near) / (far - near), far 1e14
        EXPECT_NEAR(m[14], -2.0, 1e-9); // -2 far near / (far - near)
        EXPECT_EQ(m[11], -1.0);
        EXPECT_EQ(m[8], 0.0); // symmetric
        EXPECT_EQ(m[9], 0.0);
        for (int i = 0; i < 16; i++) EXPECT_NEAR(frame_record->camera.projection.m[i], m[i], 1e-5) << "entry " << i;
        expect_no_gl_error();
    }
}

TEST_F(RenderTest, SceneTimeRunsFromZeroToTheLastFrameWhateverTheFirst) {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    scene->first_frame = 30;
    scene->last_frame = 90;
    scene->frames_per_second = 30;
    for (float fraction : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(frame_scene_time(scene.get(), fraction), 3.0f * fraction);
    EXPECT_EQ(frame_scene_time(nullptr, 0.5f), 0.0f);
}

TEST_F(RenderTest, ChannelsAnItemDoesNotHaveReadAsNoMoveAndUnitScale) {
    // Three channels only (position); nine channels of which the last three have no keys.
    write_object("tile", flat_quad(-0.3f, -0.3f, 0.3f, 0.3f, 0.9f, 0.9f, 0.2f));
    LwsWriter w;
    scene_start(&w);
    lws_object(&w, "Objects/tile.lwo");
    lws_motion(&w, "ObjectMotion", {lws_constant(0.5f), lws_constant(0), lws_constant(3)});
    lws_object(&w, "Objects/tile.lwo");
    lws_line(&w, "ObjectMotion");
    lws_line(&w, "NumChannels 9");
    for (int i = 0; i < 6; i++) {
        lws_line(&w, "Channel " + std::to_string(i));
        lws_envelope(&w, lws_constant(i == 2 ? 3.0f : 0.0f));
    }
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(k);
        const ItemTransform& t = frame_record->objects[k].transform;
        EXPECT_EQ(std::vector<float>(t.scale, t.scale + 3), (std::vector<float>{1, 1, 1}));
        EXPECT_EQ(t.heading, 0.0f);
        EXPECT_EQ(t.pitch, 0.0f);
        EXPECT_EQ(t.bank, 0.0f);
        EXPECT_EQ(t.position[2], -6.0f);
    }
    EXPECT_EQ(frame_record->objects[0].transform.position[0], 1.0f);
    // Both tiles are seen at their size: the second in the middle, the first right of it.
    std::vector<uint8_t> rgb = frame();
    EXPECT_EQ(int(pixel(rgb, 80, 60)[0]), 229);
    EXPECT_EQ(int(pixel(rgb, 80 + 44, 60)[0]), 229);
}

TEST_F(RenderTest, ParentChainsThatLoopPlaceNothingAndDeepOnesStopAtTheStack) {
    struct Case {
        const char* what;
        int nulls;       // Null k is at x 1 (2 drawing units) and parented to Null k + 1
        int last_parent; // the item the last null names as its parent; -1: none
        float view_x;    // the camera's own x (-1) and its ancestors' (-2 each) in the view
    } cases[] = {
        {"two nulls naming each other", 2, 0, -1.0f},
        {"a null naming itself", 1, 0, -1.0f},
        {"a chain of three", 3, -1, -7.0f},
        {"a chain of 250 keeps 200 ancestors", 250, -1, -401.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LwsWriter w;
        scene_start(&w);
        scene_null_chain(&w, c.nulls, c.last_parent);
        scene_camera(&w, placed_at(0.5f, 0, 0)); // its own inverse moves the world by -1
        lws_parent(&w, 1, 0);
        Scene* scene = load(&w);
        ASSERT_NE(scene, nullptr);
        draw(scene);
        std::vector<float> view = modelview();
        EXPECT_EQ(view[12], c.view_x);
        EXPECT_EQ(view[13], 0.0f);
        EXPECT_EQ(view[0], 1.0f);
        expect_matrix_near(frame_record->camera.view, view);
    }
}

TEST_F(RenderTest, ASceneWithoutACameraIsSeenFromTheOrigin) {
    write_object("tile", flat_quad(-0.3f, -0.3f, 0.3f, 0.3f, 0.9f, 0.9f, 0.2f));
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "tile", placed_at(0, 0, 3));
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->cameras, nullptr);
    draw(scene);
    std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(modelview(), identity);
    EXPECT_EQ(frame_record->camera.item, -1);
    expect_matrix_near(frame_record->camera.view, identity, 0.0f);
    EXPECT_EQ(int(pixel(frame(), 80, 60)[0]), 229);
}
