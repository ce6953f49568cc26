// Thin wrappers over the OpenGL ES 1.1 calls the texture and screen code makes. Every texture
// call and every draw call of graphics/ goes through them, so tests can count the calls and make
// a creation fail without a broken driver. The wrappers cost one counter increment each; the real call
// follows unchanged.
//
// Game thread only (the thread that owns the GL context).
#pragma once

#include <GLES/gl.h>

#include <cstdint>

struct GLCallCounters {
    int texImage2D = 0;
    int texSubImage2D = 0;
    int genTextures = 0;
    int deleteTextures = 0;
    int drawArrays = 0;
    int drawElements = 0;
    int bindTexture = 0;
    // Mode and vertex count of the last glDrawArrays.
    GLenum lastDrawMode = 0;
    int lastDrawCount = 0;
    // Width and height of the last glTexSubImage2D.
    int lastSubImageWidth = 0;
    int lastSubImageHeight = 0;
    // Set by a test: the next glTexImage2D is made but the following glGetError reports
    // GL_OUT_OF_MEMORY, as a driver that ran out of texture memory would.
    bool failNextTexImage = false;
    GLenum pendingError = GL_NO_ERROR;
};

GLCallCounters& glCalls();

namespace kgl {

inline GLenum getError() {
    GLenum error = glGetError();
    GLCallCounters& calls = glCalls();
    if (calls.pendingError != GL_NO_ERROR) {
        error = calls.pendingError;
        calls.pendingError = GL_NO_ERROR;
    }
    return error;
}

inline void genTextures(GLsizei count, GLuint* names) {
    ++glCalls().genTextures;
    glGenTextures(count, names);
}

inline void deleteTextures(GLsizei count, const GLuint* names) {
    ++glCalls().deleteTextures;
    glDeleteTextures(count, names);
}

inline void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                       GLint border, GLenum format, GLenum type, const void* pixels) {
    GLCallCounters& calls = glCalls();
    ++calls.texImage2D;
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
    if (calls.failNextTexImage) {
        calls.failNextTexImage = false;
        calls.pendingError = GL_OUT_OF_MEMORY;
    }
}

inline void texSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                          GLenum format, GLenum type, const void* pixels) {
    GLCallCounters& calls = glCalls();
    ++calls.texSubImage2D;
    calls.lastSubImageWidth = width;
    calls.lastSubImageHeight = height;
    glTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

inline void drawArrays(GLenum mode, GLint first, GLsizei count) {
    GLCallCounters& calls = glCalls();
    ++calls.drawArrays;
    calls.lastDrawMode = mode;
    calls.lastDrawCount = count;
    glDrawArrays(mode, first, count);
}

inline void drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    ++glCalls().drawElements;
    glDrawElements(mode, count, type, indices);
}

// The binds of graphics/ that a test counts (the lit meshes' texture changes).
inline void bindTexture(GLenum target, GLuint texture) {
    ++glCalls().bindTexture;
    glBindTexture(target, texture);
}

}  // namespace kgl

// The largest texture side: min(GL_MAX_TEXTURE_SIZE, the setting below). Without a GL context
// (the query gives nothing) the setting alone.
int getMaxTextureSize();
// The setting that caps the texture side; 2048 at start. Tests set 1024.
extern int maxTextureSizeSetting;
