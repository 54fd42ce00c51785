#include "Media/HeifImage.h"

#include <libheif/heif.h>
#include <memory>

namespace Ravelsund::HeifImage {

namespace {

struct Context
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context{heif_context_alloc(), heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle{nullptr, heif_image_handle_release};

    explicit Context(const QByteArray &bytes)
    {
        if (!context)
            return;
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

} // namespace Ravelsund::HeifImage
