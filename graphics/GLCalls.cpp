#include "graphics/GLCalls.h"

int maxTextureSizeSetting = 2048;

GLCallCounters& glCalls() {
    static GLCallCounters calls;
    return calls;
}

int getMaxTextureSize() {
    GLint driver = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driver);
    // A query without a current context leaves the value alone, and a reported error is not ours
    // to keep.
    glGetError();
    if (driver <= 0) return maxTextureSizeSetting;
    return driver < maxTextureSizeSetting ? driver : maxTextureSizeSetting;
}
