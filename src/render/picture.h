// Pixel operations behind the compositor: placing a decoded picture,
// turned upright, onto a 32-bit BGRA canvas at any scale; and the blurred
// backdrop (a Gaussian blur with clamped edges, then brightness and
// saturation controls in linear light, then a 4× bilinear enlargement).
// Buffers are premultiplied BGRA (Cairo's ARGB32 on little-endian).
#pragma once

#include "model/geometry.h"
#include "render/reframe.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

extern "C" {
struct AVFrame;
struct SwsContext;
}

namespace orvana {

// A borrowed view of a BGRA image; `stride` is bytes per row.
struct PixelView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    [[nodiscard]] std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    }
};

// An owned BGRA image with rows packed (stride = width × 4). The storage
// runs a little past the last row because libswscale's vector code may
// write up to a few dozen bytes beyond a row's end.
struct PixelBuffer {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;

    void resize(int w, int h) {
        width = w;
        height = h;
        pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + padding);
    }
    static constexpr std::size_t padding = 64;
    [[nodiscard]] PixelView view() { return {reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4}; }
};

// Whether turning a stored picture upright by `o` swaps its width and height.
[[nodiscard]] bool swapsAxes(Orientation o);
// Where an upright point (u, v) lies in the stored picture of size ws × hs.
[[nodiscard]] Point storedPoint(Orientation o, double u, double v, double ws, double hs);

// The upright size of a stored picture of the given size.
[[nodiscard]] Size uprightSize(int storedWidth, int storedHeight, Orientation o);

// Fills the view with one opaque or translucent colour (premultiplied here).
void fill(PixelView out, double r, double g, double b, double a);

// Where a stored picture lands when placed into `rect` (canvas pixels) on a
// canvas of width × height: the canvas pixels whose centres lie inside the
// rectangle, the part of the stored picture that covers them (starting on
// a whole chroma sample, a whole byte of a picture stored in bits and a
// whole cell of a Bayer mosaic) with its planes, and the size that part is
// scaled to, still in stored orientation. Both placers work from it, so a
// picture lands on the same pixels in BGRA and in YUV.
struct Placement {
    int px0 = 0, px1 = 0, py0 = 0, py1 = 0;  // canvas pixels [px0, px1) × [py0, py1)
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;      // the stored part [x0, x1) × [y0, y1)
    int tw = 0, th = 0;                      // its scaled size
    const std::uint8_t* planes[4] = {};      // the stored part's first sample in each plane
    int strides[4] = {};
    bool swap = false;                       // upright turns rows into columns

    // Where canvas x (across) or canvas y (down) falls in the scaled part,
    // along its rows when !swap, along its columns when swap (and the other
    // way round for down).
    [[nodiscard]] double across(double x) const;
    [[nodiscard]] double down(double y) const;

    Orientation orientation = Orientation::up;
    Rect rect;
    double k = 1, ky = 1;  // canvas pixels per upright pixel, across and down
    int ws = 0, hs = 0;    // the stored picture's size
};
// No placement when nothing of the picture shows or the input is unusable.
[[nodiscard]] std::optional<Placement> placement(const AVFrame& source, Orientation o, Rect rect, int width,
                                                 int height);
// Whether libswscale should read `source` as full-range video.
[[nodiscard]] bool fullRange(const AVFrame& source);

// Draws `source` (any pixel format libswscale reads), turned upright by `o`,
// scaled to cover `rect` (canvas pixels, top-left origin; may reach outside
// the canvas) and clipped to the canvas. Only the visible part of the source
// is converted. Owns its scaler and scratch memory; one thread at a time.
class PicturePlacer {
public:
    PicturePlacer();
    ~PicturePlacer();
    PicturePlacer(const PicturePlacer&) = delete;
    PicturePlacer& operator=(const PicturePlacer&) = delete;

    void place(PixelView out, const AVFrame& source, Orientation o, Rect rect, bool smooth = true);

private:
    SwsContext* sws_ = nullptr;
    PixelBuffer scratch_;
};

// The blurred backdrop behind a picture that does not fill the canvas.
// Reuses its scratch memory between frames; one thread at a time.
class Backdrop {
public:
    // Blurs an opaque BGRA image in place: a Gaussian of `sigma` pixels
    // (three box passes), edges clamped, then brightness added and
    // saturation scaled (contrast unchanged), both in linear light with
    // Rec. 709 luma weights, as a colour-controls filter does.
    void blurAndGrade(PixelView image, double sigma, double brightness, double saturation);

    // Enlarges `small` 4× with bilinear filtering (sample centres aligned,
    // edges clamped) into `out`, which may be smaller than 4× (it is
    // cropped). Rows from `skipFrom` up to `skipTo` are left as they are,
    // since the picture will cover them.
    void enlarge4(const PixelView& small, PixelView out, int skipFrom = 0, int skipTo = 0);

private:
    std::vector<float> plane_, spare_, line_, sums_;
    std::vector<std::uint16_t> wide_;
};

// Converts an opaque BGRA picture to 8-bit YUV 4:2:0 with BT.709
// coefficients in limited range, each chroma sample the average of its 2×2
// pixels: what video encoders take. `planes` and `strides` describe the
// Y, U and V planes of a picture of the same size (even sides).
void toYuv420(const PixelView& in, std::uint8_t* const planes[3], const int strides[3]);

}  // namespace orvana
