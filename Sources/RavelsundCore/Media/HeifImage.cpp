/*
 * Reads HEIF images out of memory through libheif and hands them on as Qt sizes and images. Each
 * public function parses the bytes afresh into a local context and gives up with an empty result
 * when no primary image handle comes out of it. Full decoding lets libheif convert to interleaved
 * RGB; the reduced path takes the decoded planes as they are, picks one pixel per step and does
 * the colour arithmetic itself, falling back to full decoding for layouts it does not handle. No
 * state survives between calls.
 */
#include "Media/HeifImage.h"

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

namespace Ravelsund::HeifImage {

namespace {

// The parsed file and its primary image for the length of one call. A null handle is the one sign
// of failure, whichever step failed, so callers test nothing else. The handle is declared after
// the context and is therefore released before it.
struct Context
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context{heif_context_alloc(), heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle{nullptr, heif_image_handle_release};

    explicit Context(const QByteArray &bytes)
    {
        if (!context)
            return;
        // libheif keeps pointing into the caller's bytes instead of copying them, so they must
        // stay alive and unchanged as long as this object. The callers hold it as a local beside
        // their own parameter.
        if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
                .code
            != heif_error_Ok)
            return;
        heif_image_handle *primary = nullptr;
        if (heif_context_get_primary_image_handle(context.get(), &primary).code == heif_error_Ok)
            handle.reset(primary);
    }
};

} // namespace

QSize size(const QByteArray &bytes)
{
    const Context file(bytes);
    if (!file.handle)
        return {};
    return QSize(heif_image_handle_get_width(file.handle.get()), heif_image_handle_get_height(file.handle.get()));
}

QImage decode(const QByteArray &bytes)
{
    const Context file(bytes);
    if (!file.handle)
        return {};
    const bool alpha = heif_image_handle_has_alpha_channel(file.handle.get());
    heif_image *decoded = nullptr;
    // The chroma chosen here must match the QImage format at the end: four bytes per pixel with
    // alpha, three without. Any other pairing would misread the rows.
    if (heif_decode_image(file.handle.get(), &decoded, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code
        != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(decoded, heif_image_release);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0)
        return {};
    // copy(): the plane belongs to the heif image released on return.
    return QImage(plane, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888).copy();
}

namespace {

// The weights of red and blue in luma for the image's matrix (BT.601 when
// none is given, as libheif converts), and whether the values use the full
// 0–255 range.
struct Matrix
{
    double red = 0.299;
    double blue = 0.114;
    bool fullRange = true;
};

// Asks the decoded image for its colour profile first and the file's handle second; with neither,
// the defaults of Matrix stand. Green is not stored, since the three weights add up to 1.
Matrix matrixOf(const heif_image *image, const heif_image_handle *handle)
{
    Matrix matrix;
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok || !nclx) {
        nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok)
            nclx = nullptr;
    }
    if (!nclx)
        return matrix;
    switch (nclx->matrix_coefficients) {
    case heif_matrix_coefficients_ITU_R_BT_709_5:
        matrix.red = 0.2126;
        matrix.blue = 0.0722;
        break;
    case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
        matrix.red = 0.2627;
        matrix.blue = 0.0593;
        break;
    // An unlisted matrix keeps the BT.601 weights, but the range flag below is still taken from
    // the profile.
    default:
        break;
    }
    matrix.fullRange = nclx->full_range_flag;
    // The profile is allocated by libheif for the caller, so it has to be freed here once its
    // values are copied.
    heif_nclx_color_profile_free(nclx);
    return matrix;
}

} // namespace

QImage reduced(const QByteArray &bytes, QSize atLeast)
{
    const Context file(bytes);
    if (!file.handle)
        return {};
    // The sampling below reads one byte per sample and knows no alpha. The check for an empty
    // atLeast also keeps the step calculation from dividing by zero.
    if (heif_image_handle_has_alpha_channel(file.handle.get())
        || heif_image_handle_get_luma_bits_per_pixel(file.handle.get()) != 8 || atLeast.isEmpty())
        return decode(bytes);
    heif_image *decoded = nullptr;
    // Undefined colour space and chroma ask libheif for no conversion, so the planes arrive as
    // they were coded.
    if (heif_decode_image(file.handle.get(), &decoded, heif_colorspace_undefined, heif_chroma_undefined, nullptr).code
        != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(decoded, heif_image_release);
    const heif_colorspace space = heif_image_get_colorspace(image.get());
    const heif_chroma chroma = heif_image_get_chroma_format(image.get());
    const bool grey = space == heif_colorspace_monochrome;
    // Planar RGB (a file coded without a colour matrix) is sampled as it is.
    const bool planarRgb = space == heif_colorspace_RGB && chroma == heif_chroma_444;
    if (!grey && !planarRgb
        && (space != heif_colorspace_YCbCr
            || (chroma != heif_chroma_420 && chroma != heif_chroma_422 && chroma != heif_chroma_444)))
        return decode(bytes);

    int yStride = 0;
    int cbStride = 0;
    int crStride = 0;
    // For planar RGB the three planes stand where luma and chroma would.
    const heif_channel first = planarRgb ? heif_channel_G : heif_channel_Y;
    const uint8_t *luma = heif_image_get_plane_readonly(image.get(), first, &yStride);
    const uint8_t *cb =
        grey ? nullptr : heif_image_get_plane_readonly(image.get(), planarRgb ? heif_channel_B : heif_channel_Cb, &cbStride);
    const uint8_t *cr =
        grey ? nullptr : heif_image_get_plane_readonly(image.get(), planarRgb ? heif_channel_R : heif_channel_Cr, &crStride);
    const int width = heif_image_get_width(image.get(), first);
    const int height = heif_image_get_height(image.get(), first);
    if (!luma || (!grey && (!cb || !cr)) || width <= 0 || height <= 0)
        return {};
    // Halved chroma is addressed by shifting the luma position: in 4:2:0, luma pixel (5, 3) uses
    // chroma sample (2, 1). 4:2:2 halves the columns and keeps the rows; 4:4:4 shifts neither.
    const int xShift = !grey && chroma != heif_chroma_444 ? 1 : 0;
    const int yShift = !grey && chroma == heif_chroma_420 ? 1 : 0;

    // The smaller ratio wins so that both sides stay at or above atLeast. For 4000 × 3000 and 1000
    // × 1000 the ratios are 4 and 3, so step 3 gives 1333 × 1000. An image smaller than atLeast
    // yields 0 and is raised to step 1, which keeps its size.
    const int step = std::max(1, std::min(width / atLeast.width(), height / atLeast.height()));
    QImage result(std::max(1, width / step), std::max(1, height / step), QImage::Format_RGB32);
    const Matrix matrix = matrixOf(image.get(), file.handle.get());
    const double green = 1 - matrix.red - matrix.blue;
    // Limited range holds luma in 16–235 and chroma in 16–240. Luma 235 becomes (235 - 16) * 255 /
    // 219 = 255, and 16 becomes 0.
    const double lumaScale = matrix.fullRange ? 1.0 : 255.0 / 219;
    const double chromaScale = matrix.fullRange ? 1.0 : 255.0 / 224;
    const double lumaOffset = matrix.fullRange ? 0 : 16;
    // Rounds before limiting, as the matrix can overshoot either end: 254.6 gives 255, -3.2 gives
    // 0.
    const auto clamp = [](double value) { return std::clamp(int(value + 0.5), 0, 255); };
    for (int row = 0; row < result.height(); ++row) {
        // One pixel stands for each step × step block, with no averaging. As the result's sides
        // were divided by step, row * step and column * step stay inside the plane.
        const int y = row * step;
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(row));
        for (int column = 0; column < result.width(); ++column) {
            const int x = column * step;
            if (planarRgb) {
                line[column] = qRgb(cr[y * crStride + x], luma[y * yStride + x], cb[y * cbStride + x]);
                continue;
            }
            const double l = (luma[y * yStride + x] - lumaOffset) * lumaScale;
            if (grey) {
                const int v = clamp(l);
                line[column] = qRgb(v, v, v);
                continue;
            }
            const double u = (cb[(y >> yShift) * cbStride + (x >> xShift)] - 128) * chromaScale;
            const double v = (cr[(y >> yShift) * crStride + (x >> xShift)] - 128) * chromaScale;
            // The luma equation solved for each colour. With BT.601 the factor for red is 2 * (1 -
            // 0.299) = 1.402. Green comes last because it is what remains of luma after red and
            // blue, and it needs both before they are clamped.
            const double r = l + 2 * (1 - matrix.red) * v;
            const double b = l + 2 * (1 - matrix.blue) * u;
            const double g = (l - matrix.red * r - matrix.blue * b) / green;
            line[column] = qRgb(clamp(r), clamp(g), clamp(b));
        }
    }
    return result;
}

} // namespace Ravelsund::HeifImage
