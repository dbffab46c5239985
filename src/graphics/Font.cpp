/*
 * Loads one font's first 128 character codes through FreeType into one OpenGL texture per glyph,
 * then draws or measures strings with those glyphs. LoadFont must run, with a current GL context,
 * before RenderText or MeasureText are useful. It fills the Font's glyph map, its shader, one
 * vertex array and buffer, and its uniform locations. RenderText reuses that buffer for one quad
 * per character and moves a cursor by each glyph's advance. MeasureText sums the same advances
 * without drawing, so both agree on a string's width, and the destructor frees every GL object the
 * others created.
 */
#include "graphics/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <glad/gl.h>

#include "core/Stream.h"
#include "core/Trace.h"
#include "graphics/Shader.h"

namespace {

constexpr int PIXEL_HEIGHT = 48;
constexpr int FIRST_CODE = 0;
constexpr int LAST_CODE = 127;
// Sizes the shared vertex buffer for exactly one glyph quad: two triangles of four floats each, 24
// floats or 96 bytes.
constexpr int QUAD_FLOATS = 6 * 4; // six vertices of x, y, u, v

} // namespace

Font::~Font()
{
    // RenderText can insert empty glyphs whose texture is 0, so only non-zero names are deleted.
    for (auto& entry : glyphs)
        if (entry.second.texture)
            glDeleteTextures(1, &entry.second.texture);
    glyphs.clear();
    if (vertexBuffer)
        glDeleteBuffers(1, &vertexBuffer);
    if (vertexArray)
        glDeleteVertexArrays(1, &vertexArray);
    delete shader;
}

void LoadFont(Font* font)
{
    if (!font)
        return;
    // Calling LoadFont again replaces the shader; deleting a null shader on the first load does
    // nothing.
    delete font->shader;
    font->shader = new Shader("text");

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // FreeType returns non-zero on failure; the library is then treated as absent and no face is
    // opened.
    if (FT_Init_FreeType(&library)) {
        Trace("ERROR: Could not init FreeType Library");
        library = nullptr;
    }
    const std::string path = "./assets/fonts/" + font->filename + ".ttf";
    // A pipe or a device in place of the font would keep the game waiting for ever.
    if (library && (IsNotRegularFile(path) || FT_New_Face(library, path.c_str(), 0, &face))) {
        Trace("ERROR: Failed to load font \"%s\"", path.c_str());
        face = nullptr;
    } else if (!library) {
        Trace("ERROR: Failed to load font \"%s\"", path.c_str());
    }

    // Without a face there is nothing to render: the font keeps no glyphs and draws nothing.
    if (face) {
        // A width of 0 lets FreeType derive the width from the 48-pixel height.
        FT_Set_Pixel_Sizes(face, 0, PIXEL_HEIGHT);
        GLint previousAlignment = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
        // Glyph bitmaps are one byte per pixel with tightly packed rows, so a width such as 13
        // would be misread under the default 4-byte row alignment; the previous value is restored
        // after the loop.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int code = FIRST_CODE; code <= LAST_CODE; ++code) {
            if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER)) {
                Trace("ERROR: Failed to load character '%c'", code);
                continue;
            }
            const FT_GlyphSlot slot = face->glyph;
            const signed char key = static_cast<signed char>(code);
            // Codes already in the map keep their existing glyph and texture, so a reload only
            // adds the codes still missing.
            if (font->glyphs.count(key))
                continue;
            Glyph glyph;
            glGenTextures(1, &glyph.texture);
            glBindTexture(GL_TEXTURE_2D, glyph.texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, static_cast<GLsizei>(slot->bitmap.width),
                         static_cast<GLsizei>(slot->bitmap.rows), 0, GL_RED, GL_UNSIGNED_BYTE, slot->bitmap.buffer);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glyph.width = static_cast<int>(slot->bitmap.width);
            glyph.height = static_cast<int>(slot->bitmap.rows);
            glyph.bearingX = slot->bitmap_left;
            glyph.bearingY = slot->bitmap_top;
            // The advance is kept in FreeType's 26.6 fixed point; users shift it right by 6 to get
            // pixels, e.g. 1536 gives 24.
            glyph.advance = static_cast<uint32_t>(slot->advance.x);
            font->glyphs.emplace(key, glyph);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
        FT_Done_Face(face);
    }
    if (library)
        FT_Done_FreeType(library);

    // An existing vertex array and buffer are reused, so reloading allocates no new GL objects.
    if (!font->vertexArray)
        glGenVertexArrays(1, &font->vertexArray);
    if (!font->vertexBuffer)
        glGenBuffers(1, &font->vertexBuffer);
    glBindVertexArray(font->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, font->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, QUAD_FLOATS * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    // Attribute 0 carries x, y, u, v together: four floats with a 16-byte stride from the start of
    // the buffer.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);

    // With no linked program the locations become -1, and RenderText skips the uniform uploads.
    const GLuint program = font->shader->IsLinked() ? font->shader->program : 0;
    font->deviceLocation = program ? glGetUniformLocation(program, "device") : -1;
    font->viewLocation = program ? glGetUniformLocation(program, "view") : -1;
    font->modelLocation = program ? glGetUniformLocation(program, "model") : -1;
    font->colorLocation = program ? glGetUniformLocation(program, "color") : -1;
}

void RenderText(Font* font, std::string text, float x, float y, float scale, const float* rgba)
{
    if (!font)
        return;
    static const float WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!rgba)
        rgba = WHITE;

    // Culling is turned off again at the end, but blending stays enabled after the call returns.
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const bool usable = font->shader && font->shader->IsLinked();
    glUseProgram(usable ? font->shader->program : 0);

    if (usable) {
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Column-major matrix whose elements 12 and 13 translate by (x, y).
        const float model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
        glUniformMatrix4fv(font->deviceLocation, 1, GL_FALSE, identity);
        glUniformMatrix4fv(font->viewLocation, 1, GL_FALSE, identity);
        glUniformMatrix4fv(font->modelLocation, 1, GL_FALSE, model);
        glUniform4f(font->colorLocation, rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(font->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, font->vertexBuffer);

    float cursor = x;
    for (char byte : text) {
        // Bytes above 127 become negative keys, which LoadFont never fills, so they take the
        // empty-glyph path below.
        const signed char c = static_cast<signed char>(byte);
        // A code without a glyph gets an empty one: it draws nothing and does not advance.
        const Glyph& g = font->glyphs[c];
        const float xpos = cursor + static_cast<float>(g.bearingX) * scale;
        // Puts the baseline at y: a glyph 20 high with bearingY 15 hangs 5 * scale below it.
        const float ypos = y - static_cast<float>(g.height - g.bearingY) * scale;
        const float w = static_cast<float>(g.width) * scale;
        const float h = static_cast<float>(g.height) * scale;
        // The v coordinate is 0 at the top edge (ypos + h) because FreeType bitmap rows run top to
        // bottom.
        const float quad[QUAD_FLOATS] = {
            xpos,     ypos + h, 0.0f, 0.0f, //
            xpos,     ypos,     0.0f, 1.0f, //
            xpos + w, ypos,     1.0f, 1.0f, //
            xpos,     ypos + h, 0.0f, 0.0f, //
            xpos + w, ypos,     1.0f, 1.0f, //
            xpos + w, ypos + h, 1.0f, 0.0f, //
        };
        // Without a usable shader nothing is drawn, but the cursor still advances.
        if (usable) {
            glBindTexture(GL_TEXTURE_2D, g.texture);
            glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(quad), quad);
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
        cursor += static_cast<float>(g.advance >> 6) * scale;
    }

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
}

float MeasureText(const Font* font, const std::string& text, float scale)
{
    if (!font)
        return 0.0f;
    float width = 0.0f;
    for (char byte : text) {
        // find is used instead of operator[] so the const font gains no entries; missing codes add
        // no width, matching their zero advance in RenderText.
        const auto found = font->glyphs.find(static_cast<signed char>(byte));
        if (found != font->glyphs.end())
            width += static_cast<float>(found->second.advance >> 6) * scale;
    }
    return width;
}
