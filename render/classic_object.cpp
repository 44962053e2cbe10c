#include "render/classic_object.h"

#include "render/classic.h"

#include <GL/gl.h>

int object_transform_apply(const ItemTransform* transform, float factor) {
    if (transform == nullptr) return STATUS_MISSING_ARGUMENT;
    const ItemTransform* t = transform;
    glTranslatef(t->position[0], t->position[1], t->position[2]);
    // Heading and pitch turn the other way than OpenGL's positive angles once z is mirrored.
    glRotatef(-t->heading, 0.0f, 1.0f, 0.0f);
    glRotatef(-t->pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(t->bank, 0.0f, 0.0f, 1.0f);
    glTranslatef(t->pivot_offset[0], t->pivot_offset[1], t->pivot_offset[2]);
    glScalef(factor * t->scale[0], factor * t->scale[1], factor * t->scale[2]);
    return STATUS_OK;
}

// The projection the surface is drawn with: a UV surface whose map was never found has no
// vertices to draw from and no coordinates, so it is drawn as one without an image.
static int32_t draw_projection(const SurfaceRecord* surface) {
    if (surface->projection != PROJECTION_UV) return surface->projection;
    const UvMapSlot* map = surface->uv_map;
    return map != nullptr && map->vertices != nullptr ? PROJECTION_UV : PROJECTION_NONE;
}

// A UV-mapped image needs its map for coordinates; a sphere map makes its own from the normals.
static int draw_has_coordinates(const SurfaceRecord* surface) {
    return surface->projection != PROJECTION_UV || draw_projection(surface) == PROJECTION_UV;
}

static void draw_reset_state(void) {
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
}

static void draw_sphere_map(void) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
}

// A UV surface takes everything per vertex from its map; the others take the object's points
// and their own coordinates (zero except for planar mapping, so a textured surface without a
// projection has coordinates to read rather than those some earlier surface left set).
static void draw_arrays(const FrameObject* drawn, const SurfaceRecord* surface, int32_t projection) {
    if (projection == PROJECTION_UV) {
        const UvMapSlot* map = surface->uv_map;
        glVertexPointer(3, GL_FLOAT, 0, map->vertices);
        glTexCoordPointer(2, GL_FLOAT, 0, map->tex_coords);
        // The extra vertices have no entry in the object's normals: the map carries the normal
        // of the point each vertex copies.
        glNormalPointer(GL_FLOAT, 0, map->vertex_normals);
        return;
    }
    glVertexPointer(3, GL_FLOAT, 0, drawn->points);
    glTexCoordPointer(2, GL_FLOAT, 0, surface->tex_coords);
}

// The scroll moves texture coordinates by the scene's offset; it needs the texture matrix that
// only surfaces with a projection push.
static void draw_scroll(float d, const TextureRecord* image, int32_t projection) {
    if (projection == PROJECTION_NONE) return;
    switch (image->scroll) {
    case SCROLL_NONE:
        glTranslatef(0.0f, 0.0f, 0.0f);
        break;
    case SCROLL_UP:
        glTranslatef(0.0f, d, 0.0f);
        break;
    case SCROLL_DOWN:
        glTranslatef(0.0f, -d, 0.0f);
        break;
    case SCROLL_LEFT:
        glTranslatef(-d, 0.0f, 0.0f);
        break;
    case SCROLL_RIGHT:
        glTranslatef(d, 0.0f, 0.0f);
        break;
    default:
        break;
    }
}

static void draw_texture(float scroll_offset, const SurfaceRecord* surface, int32_t projection) {
    if (surface->reflective && surface->reflection_texture == nullptr && surface->texture != nullptr) {
        // A reflective surface with one image shows it as a sphere-mapped environment.
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_NORMAL_ARRAY);
        glBindTexture(GL_TEXTURE_2D, classic_texture_name(surface->texture->picture));
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        draw_sphere_map();
        return;
    }
    if (!surface->textured || surface->texture == nullptr || !draw_has_coordinates(surface)) return;
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, classic_texture_name(surface->texture->picture));
    draw_scroll(scroll_offset, surface->texture, projection);
    if (surface->smooth) glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// The colour-material mode in effect (OpenGL's default until object_draw_prepare reads it).
static struct {
    GLenum face = GL_FRONT_AND_BACK;
    GLenum parameter = GL_AMBIENT_AND_DIFFUSE;
} draw_state;

void object_draw_prepare(void) {
    GLint face = GL_FRONT_AND_BACK;
    GLint parameter = GL_AMBIENT_AND_DIFFUSE;
    glGetIntegerv(GL_COLOR_MATERIAL_FACE, &face);
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &parameter);
    draw_state.face = static_cast<GLenum>(face);
    draw_state.parameter = static_cast<GLenum>(parameter);
}

// OpenGL has the tracked material follow the current colour from the moment colour material is
// enabled; Mesa applies the colour only when it differs from the current one, so a surface drawn
// in the colour that is current already (on the next frame, after the default material was set
// again) would keep the default material. The tracked material is given the colour first.
static void draw_color(const uint8_t color[3]) {
    const GLfloat rgba[4] = {color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, 1.0f};
    glMaterialfv(draw_state.face, draw_state.parameter, rgba);
    glEnable(GL_COLOR_MATERIAL);
    glColor3ub(color[0], color[1], color[2]);
}

void surface_state_begin(const FrameObject* drawn, float scroll_offset, int32_t index) {
    if (drawn == nullptr || drawn->object == nullptr) return;
    const ObjectRecord* object = drawn->object;
    if (index < 0 || index >= object->surface_count) return;
    const SurfaceRecord* surface = &object->surfaces[index];
    int32_t projection = draw_projection(surface);
    draw_reset_state();
    if (projection != PROJECTION_NONE) {
        glMatrixMode(GL_TEXTURE); // stays selected until surface_state_end
        glPushMatrix();
    }
    if (surface->smooth) {
        glEnable(GL_LIGHTING);
        glEnableClientState(GL_NORMAL_ARRAY);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_POLYGON_SMOOTH);
    }
    if (surface->transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    }
    draw_arrays(drawn, surface, projection);
    draw_texture(scroll_offset, surface, projection);
    if (projection == PROJECTION_NONE || surface->smooth) draw_color(surface->color);
    if (drawn->opacity != 1.0f) {
        // Replaces the additive blend of a transparent surface and the colour above.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, drawn->opacity);
    }
}

void surface_state_end(const FrameObject* drawn, int32_t index) {
    if (drawn == nullptr || drawn->object == nullptr) return;
    const ObjectRecord* object = drawn->object;
    if (index < 0 || index >= object->surface_count) return;
    int32_t projection = draw_projection(&object->surfaces[index]);
    if (projection == PROJECTION_UV) glNormalPointer(GL_FLOAT, 0, drawn->normals);
    if (projection == PROJECTION_NONE) return;
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

static void draw_triangles(const SurfaceRecord* surface) {
    glDrawElements(GL_TRIANGLES, 3 * surface->triangle_count, GL_UNSIGNED_INT, surface->indices);
}

static void draw_reflection_layers(const FrameObject* drawn) {
    const ObjectRecord* object = drawn->object;
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE); // added over what pass 0 drew
    glEnable(GL_TEXTURE_2D);
    draw_sphere_map();
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glDisable(GL_COLOR_MATERIAL);
    if (drawn->opacity != 1.0f) glColor4f(1.0f, 1.0f, 1.0f, drawn->opacity);
    for (int32_t i = 0; i < object->surface_count; i++) {
        const SurfaceRecord* surface = &object->surfaces[i];
        // UV surfaces index their map's vertices, which the object's points do not have.
        if (surface->reflection_texture == nullptr || surface->projection == PROJECTION_UV) continue;
        if (surface->smooth)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
        glVertexPointer(3, GL_FLOAT, 0, drawn->points);
        glNormalPointer(GL_FLOAT, 0, drawn->normals);
        glBindTexture(GL_TEXTURE_2D, classic_texture_name(surface->reflection_texture->picture));
        draw_triangles(surface);
    }
}

void object_draw_surfaces(const FrameObject* drawn, float scroll_offset, int kind) {
    if (drawn == nullptr || drawn->object == nullptr) return;
    const ObjectRecord* object = drawn->object;
    glNormalPointer(GL_FLOAT, 0, drawn->normals);
    if (kind == SURFACE_KIND_REFLECTION) {
        draw_reflection_layers(drawn);
        return;
    }
    if (kind != SURFACE_KIND_OPAQUE && kind != SURFACE_KIND_TRANSPARENT) return;
    int want_transparent = kind == SURFACE_KIND_TRANSPARENT;
    for (int32_t i = 0; i < object->surface_count; i++) {
        if ((object->surfaces[i].transparent != 0) != want_transparent) continue;
        surface_state_begin(drawn, scroll_offset, i);
        draw_triangles(&object->surfaces[i]);
        surface_state_end(drawn, i);
    }
}

// Normals of length unit_scale come out of the unit-scale factor at length 1; only another scale
// or morphed normals (sums of full normals) need renormalising.
static void draw_normalize(const FrameObject* drawn) {
    const float* scale = drawn->transform.scale;
    if (scale[0] == 1.0f && scale[1] == 1.0f && scale[2] == 1.0f && drawn->object->morph_count <= 0)
        glDisable(GL_NORMALIZE);
    else
        glEnable(GL_NORMALIZE);
}

int object_draw(const FrameObject* drawn, float scroll_offset, int pass) {
    if (drawn == nullptr || drawn->object == nullptr) return STATUS_MISSING_ARGUMENT;
    const ObjectRecord* object = drawn->object;
    if (object->is_morph_target) return STATUS_MORPH_TARGET;
    draw_normalize(drawn);
    // With z negated the file's front faces wind the other way: culling OpenGL's front faces
    // removes the file's back faces.
    glCullFace(GL_FRONT);
    glDisable(GL_DITHER);
    if (object->cull_back_faces)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    if (pass == DRAW_PASS_OPAQUE) {
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        object_draw_surfaces(drawn, scroll_offset, SURFACE_KIND_OPAQUE);
    } else if (pass == DRAW_PASS_BLENDED) {
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        object_draw_surfaces(drawn, scroll_offset, SURFACE_KIND_TRANSPARENT);
        object_draw_surfaces(drawn, scroll_offset, SURFACE_KIND_REFLECTION);
        glDepthMask(GL_TRUE);
    }
    return STATUS_OK;
}
