/*
 * VertexBatch collects quads on the CPU and draws them as one indexed triangle list. AddQuad
 * appends four vertices (position and uv, 5 floats), four per-corner tile records and six indices,
 * and marks the batch changed. Upload creates the GL objects lazily in the current window's
 * context, recreating them when WindowContextSerial shows the context was replaced, and sends the
 * buffers only when changed. Draw issues the draw call only for what was last uploaded, and only
 * in the owning context.
 */
#include "graphics/VertexBatch.h"

#include <glad/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "graphics/Window.h"

VertexBatch::~VertexBatch()
{
    // Objects of a context that is gone went with it; their names may belong to the new one now.
    if (!OwnedByCurrentContext())
        return;
    glDeleteVertexArrays(1, &vertexArray);
    const GLuint buffers[3] = {vertexBuffer, indexBuffer, tileBuffer};
    glDeleteBuffers(3, buffers);
}

// Ownership is tracked by the context serial recorded at creation, so objects made for a replaced
// window are never bound or deleted in the new one.
bool VertexBatch::OwnedByCurrentContext() const
{
    return context != 0 && CurrentWindow && CurrentWindow->IsReady() && context == WindowContextSerial;
}

// Marking the batch changed makes the next Upload send empty buffers, so old quads stop drawing.
void VertexBatch::Clear()
{
    vertices.clear();
    tiles.clear();
    indices.clear();
    changed = true;
}

// The uv corners are given in the order (u0,v0), (u1,v0), (u0,v1), (u1,v1), matching the corners
// (x0,y0), (x1,y0), (x0,y1), (x1,y1).
void VertexBatch::AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
    const float uv[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
    AddQuad(x0, y0, x1, y1, uv);
}

void VertexBatch::AddQuad(float x0, float y0, float x1, float y1, const float uv[8], const float tile[8])
{
    // No tile: no rectangle to keep within (zero width) and no see-through colour.
    TileVertex corner{{0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 255}};
    for (int k = 0; tile && k < 4; ++k) {
        corner.rect[k] = tile[k];
        // For example, a key value of 0.5 becomes lround(127.5) = 128; values outside 0..1 are
        // clamped first.
        corner.key[k] = static_cast<std::uint8_t>(std::lround(std::clamp(tile[4 + k], 0.0f, 1.0f) * 255.0f));
    }
    tiles.insert(tiles.end(), 4, corner);
    // Corner order and triangles of the mesh quad: (1, 1), (-1, 1), (1, -1), (-1, -1); 0 1 2 and 1 2 3.
    const std::uint32_t first = static_cast<std::uint32_t>(vertices.size() / 5);
    const float quad[FLOATS_PER_QUAD] = {
        x1, y1, 0.0f, uv[6], uv[7], //
        x0, y1, 0.0f, uv[4], uv[5], //
        x1, y0, 0.0f, uv[2], uv[3], //
        x0, y0, 0.0f, uv[0], uv[1], //
    };
    vertices.insert(vertices.end(), quad, quad + FLOATS_PER_QUAD);
    // first is the vertex count before this quad. After two quads there are 40 floats, so first =
    // 8 and the indices are 8 9 10 and 9 10 11.
    const std::uint32_t triangles[6] = {first, first + 1, first + 2, first + 1, first + 2, first + 3};
    indices.insert(indices.end(), triangles, triangles + 6);
    changed = true;
}

// Without a ready window there is no context, so nothing is created or sent and the changed flag
// is kept for a later call.
void VertexBatch::Upload()
{
    if (!CurrentWindow || !CurrentWindow->IsReady())
        return;
    if (!OwnedByCurrentContext()) {
        // First upload, or the window was replaced: new objects in the current context.
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(1, &vertexBuffer);
        glGenBuffers(1, &indexBuffer);
        glGenBuffers(1, &tileBuffer);
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        // The element buffer binding is stored in the vertex array, so Draw needs only to bind the
        // vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        const GLsizei stride = 5 * sizeof(float);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(1);
        glBindBuffer(GL_ARRAY_BUFFER, tileBuffer);
        const GLsizei tileStride = sizeof(TileVertex);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, tileStride, reinterpret_cast<void*>(offsetof(TileVertex, rect)));
        glEnableVertexAttribArray(2);
        // The key bytes are normalised, so the shader receives 0..1 values; 255 alpha gives 1.0.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, tileStride,
                              reinterpret_cast<void*>(offsetof(TileVertex, key)));
        glEnableVertexAttribArray(3);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        context = WindowContextSerial;
        // New objects have no data yet, so an upload is forced even if nothing was added since the
        // last one.
        changed = true;
    }
    if (!changed)
        return;
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.empty() ? nullptr : vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, tileBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(tiles.size() * sizeof(TileVertex)),
                 tiles.empty() ? nullptr : tiles.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.empty() ? nullptr : indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // uploadedQuads is taken at upload time, so quads added after the last Upload are not drawn
    // until the next one.
    uploadedQuads = QuadCount();
    changed = false;
}

void VertexBatch::Draw() const
{
    if (uploadedQuads > 0 && OwnedByCurrentContext()) {
        glBindVertexArray(vertexArray);
        glDrawElements(GL_TRIANGLES, 6 * uploadedQuads, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
    }
    // The texture and program are unbound even when nothing was drawn, so callers must set them
    // again before each Draw.
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}
