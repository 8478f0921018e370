// Composing straight into an encoder's picture: 8-bit YUV 4:2:0 with
// BT.709 coefficients in limited range, the format the export encodes. The
// operations here give what composing in BGRA and converting with
// toYuv420() gives, within the rounding of one conversion, at a fraction of
// the work: the source is scaled into the planes by libswscale, the
// blurred backdrop is enlarged plane by plane, and a caption is drawn into
// a strip of the rows it touches and blended into the planes there.
#pragma once

#include "render/picture.h"

#include <cstdint>
#include <vector>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace orvana {

// A borrowed 4:2:0 picture: planes Y, U, V with their strides; the chroma
// planes hold (width + 1) / 2 × (height + 1) / 2 samples.
struct YuvView {
    std::uint8_t* planes[3] = {};
    int strides[3] = {};
    int width = 0;
    int height = 0;
};

// The Y, U and V of an opaque BGRA pixel, as toYuv420() converts it.
struct YuvPixel {
    std::uint8_t y = 16, u = 128, v = 128;
};
[[nodiscard]] YuvPixel yuvOf(std::uint32_t bgra);

// Fills the picture with a colour (premultiplied by `a`, as fill() stores it).
void fill(YuvView out, double r, double g, double b, double a);

// Whether a decoded picture can be placed into YUV planes directly: planar
// or semi-planar YUV coded with BT.709 (tagged so, or untagged HD). Other
// pictures (RGB, palettes, BT.601 video) are composed in BGRA instead.
[[nodiscard]] bool placesAsYuv(const AVFrame& source);

// PicturePlacer's work for a YUV picture: the same visible part of the
// source, scaled by the same rules to the same size, each output sample
// taken from under its centre. Owns its scaler and scratch memory; one
// thread at a time. Only for sources placesAsYuv() accepts.
class YuvPlacer {
public:
    YuvPlacer();
    ~YuvPlacer();
    YuvPlacer(const YuvPlacer&) = delete;
    YuvPlacer& operator=(const YuvPlacer&) = delete;

    void place(YuvView out, const AVFrame& source, Orientation o, Rect rect);

private:
    SwsContext* sws_ = nullptr;
    std::vector<std::uint8_t> scratch_;
};

// Backdrop::enlarge4 for a YUV picture: the opaque BGRA `small` image
// enlarged 4× with bilinear filtering into the planes (luma at 4×, chroma
// at 2× from the small image's own chroma). Rows from `skipFrom` up to
// `skipTo` are left as they are. Reuses its scratch memory; one thread at
// a time.
class YuvEnlarger {
public:
    void enlarge4(const PixelView& small, YuvView out, int skipFrom = 0, int skipTo = 0);

private:
    std::vector<std::uint8_t> y_, u_, v_;
    std::vector<std::uint16_t> wide_;
};

// Blends a premultiplied BGRA strip over the picture: the strip covers the
// picture's rows from `top` (even) on, at full width, with an even number
// of rows (the last one may lie past an odd picture's end and is ignored).
void blendOver(const PixelView& strip, int top, YuvView out);

}  // namespace orvana
