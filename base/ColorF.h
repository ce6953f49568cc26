// ColorF: a colour as four single-precision channels, each from 0 to 1. A plain record: the
// stream records store it as four bytes, and the script library adds its text forms.
#pragma once

struct ColorF {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};
