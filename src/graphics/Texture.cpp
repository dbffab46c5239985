/*
 * Textures are loaded from image files with stb_image and uploaded as OpenGL 2D textures, and tiny
 * single-texel textures are created from a colour. LoadTexture resets the texture's fields first,
 * so any failure leaves id 0, which the destructor then skips. On success it records the size, the
 * channel count and whether every texel is opaque.
 */
#include "graphics/Texture.h"

#include <cstdio>

#include <glad/gl.h>

#include "core/Stream.h"
#include "core/Trace.h"
#include "stb_image.h"

// The file path is built as ./assets/textures/<name>.<fileType>, relative to the working
// directory.
Texture::Texture(std::string textureName, std::string fileType) : name(std::move(textureName))
{
    LoadTexture(this, "./assets/textures/" + name + "." + fileType);
}

Texture::~Texture()
{
    if (id)
        glDeleteTextures(1, &id);
}

void LoadTexture(Texture* texture, std::string path)
{
    if (!texture)
        return;
    // Reset before any check so a failed load never keeps a previous id or size.
    texture->id = 0;
    texture->width = texture->height = texture->channels = 0;

    // Image rows come bottom first, as OpenGL counts them.
    stbi_set_flip_vertically_on_load(1);
    int width = 0, height = 0, channels = 0;
    if (IsNotRegularFile(path)) {
        Trace("Failed to load texture \"%s\": %s", path.c_str(), "it is not a regular file");
        return;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        Trace("Failed to load texture \"%s\": %s", path.c_str(), "Unable to open file");
        return;
    }
    // With 0 requested channels, stb keeps the file's own channel count, which decides the upload
    // format below.
    unsigned char* pixels = stbi_load_from_file(file, &width, &height, &channels, 0);
    std::fclose(file);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        Trace("Failed to load texture \"%s\": %s", path.c_str(), reason ? reason : "unknown error");
        return;
    }

    texture->width = width;
    texture->height = height;
    texture->channels = channels;
    // Images without alpha are opaque; with alpha (the last channel of 2 or 4), when every texel's is full.
    texture->opaque = channels == 1 || channels == 3;
    if (channels == 2 || channels == 4) {
        // For example, a 2×1 RGBA image has count 2 and step 4, so bytes 3 and 7 are checked; the
        // scan stops at the first alpha below 255.
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        const std::size_t step = static_cast<std::size_t>(channels);
        texture->opaque = true;
        for (std::size_t i = step - 1; i < count * step && texture->opaque; i += step)
            texture->opaque = pixels[i] == 255;
    }

    // The unpack alignment is saved and restored so other uploads keep their setting. It is set to
    // 1 because tightly packed rows need not be a multiple of 4 bytes, for example a 3-pixel RGB
    // row is 9 bytes.
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glGenTextures(1, &texture->id);
    glBindTexture(GL_TEXTURE_2D, texture->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    switch (channels) {
    case 4:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        break;
    case 3:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
        break;
    case 2: {
        // Grey and alpha: shown as grey through a swizzle rather than left without an image.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RG, width, height, 0, GL_RG, GL_UNSIGNED_BYTE, pixels);
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        break;
    }
    case 1: {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
        const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        break;
    }
    default:
        break;
    }
    // The minification filter is linear without mipmap sampling, so these mip levels are built but
    // not used by that filter.
    glGenerateMipmap(GL_TEXTURE_2D);
    stbi_image_free(pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
}

// This creates a 1×1 RGBA texture with nearest filtering and no mipmaps. The caller owns the
// returned name and must delete it in the same context.
uint32_t MakeSingleTexelTexture(const unsigned char rgba[4])
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}
