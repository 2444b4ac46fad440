/*
 * Links in the compiled shader bytecode and groups it in four tables whose order must follow the
 * General, Compute, Object and ObjectVertex enums. The constructor creates and loads one shader
 * object per table entry and creates three constant buffers. Each setter first copies its values
 * into member storage, then uploads that copy and binds the buffer, so calls from two threads must
 * not overlap. texturedPlain only chooses an Object index and touches no GPU state.
 */
#include "resource/ShaderList.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"

#include <cstring>
#include <iterator>

#include "shaders/BlendMode_blendModeOffset_ps.h"
#include "shaders/BlendMode_blendMode_ps.h"
#include "shaders/BoxAverage_horizontalShrink_ps.h"
#include "shaders/BoxAverage_resizeSingle_ps.h"
#include "shaders/BoxAverage_resize_ps.h"
#include "shaders/BoxAverage_verticalShrink_ps.h"
#include "shaders/ColorMatrix_rgbToYuv_ps.h"
#include "shaders/ColorMatrix_yuvToRgb_ps.h"
#include "shaders/Copy_alphaMultiply_ps.h"
#include "shaders/Copy_alphaTint_ps.h"
#include "shaders/Copy_clampedOffsetCopy_ps.h"
#include "shaders/Copy_offsetAlphaMultiply_ps.h"
#include "shaders/Copy_offsetCopy_ps.h"
#include "shaders/Copy_opaqueCopy_ps.h"
#include "shaders/Copy_opaqueWhite_ps.h"
#include "shaders/Copy_plainCopy_ps.h"
#include "shaders/Copy_premultipliedClamp_ps.h"
#include "shaders/Copy_premultiply_ps.h"
#include "shaders/Copy_sampledCopy_ps.h"
#include "shaders/Copy_saturatingCopy_ps.h"
#include "shaders/Copy_solidColor_ps.h"
#include "shaders/Copy_twoTextureCopy_ps.h"
#include "shaders/Copy_unpremultiply_ps.h"
#include "shaders/Curve_brightPass_ps.h"
#include "shaders/Curve_exponentialCurve_ps.h"
#include "shaders/Curve_logarithmicCurve_ps.h"
#include "shaders/Curve_transitionMask_ps.h"
#include "shaders/Light3D_ps.h"
#include "shaders/Light3D_vs.h"
#include "shaders/Object3D_coloredDepth_ps.h"
#include "shaders/Object3D_coloredDepth_vs.h"
#include "shaders/Object3D_coloredNormal_ps.h"
#include "shaders/Object3D_coloredNormal_vs.h"
#include "shaders/Object3D_colored_ps.h"
#include "shaders/Object3D_colored_vs.h"
#include "shaders/Object3D_texturedBox2Over_ps.h"
#include "shaders/Object3D_texturedBox2_ps.h"
#include "shaders/Object3D_texturedBox3Over_ps.h"
#include "shaders/Object3D_texturedBox3_ps.h"
#include "shaders/Object3D_texturedBox4Over_ps.h"
#include "shaders/Object3D_texturedBox4_ps.h"
#include "shaders/Object3D_texturedDepth_ps.h"
#include "shaders/Object3D_texturedDepth_vs.h"
#include "shaders/Object3D_texturedNormal_ps.h"
#include "shaders/Object3D_texturedNormal_vs.h"
#include "shaders/Object3D_texturedOver_ps.h"
#include "shaders/Object3D_texturedSingleOver_ps.h"
#include "shaders/Object3D_texturedSingle_ps.h"
#include "shaders/Object3D_textured_ps.h"
#include "shaders/Object3D_textured_vs.h"
#include "shaders/Object3D_transparencyResolve_ps.h"
#include "shaders/PixelCompute_copyPixelBetween_cs.h"
#include "shaders/PixelCompute_copyPixel_cs.h"
#include "shaders/PixelCompute_putPixel_cs.h"
#include "shaders/Shadow3D_coloredShadow_ps.h"
#include "shaders/Shadow3D_coloredShadow_vs.h"
#include "shaders/Shadow3D_texturedShadow_ps.h"
#include "shaders/Shadow3D_texturedShadow_vs.h"

namespace Resource {

namespace {

// A bytecode array's start and its length counted in uint32_t elements, not bytes.
struct Code {
    const uint32_t* words;
    size_t size;
};

// N is deduced from the array type, so the stored length always matches the array. Passing a plain
// pointer does not compile.
template <size_t N> constexpr Code code(const uint32_t (&words)[N])
{
    return {words, N};
}

// In the order of the General indexes.
const Code generalCode[] = {
    code(ColorMatrix_yuvToRgb_ps),      code(ColorMatrix_rgbToYuv_ps),     code(Copy_plainCopy_ps),
    code(Copy_solidColor_ps),           code(Copy_opaqueWhite_ps),         code(Copy_offsetCopy_ps),
    code(Copy_clampedOffsetCopy_ps),    code(Copy_twoTextureCopy_ps),      code(Copy_alphaTint_ps),
    code(Copy_alphaMultiply_ps),        code(Copy_offsetAlphaMultiply_ps), code(Copy_sampledCopy_ps),
    code(Copy_premultiply_ps),          code(Copy_unpremultiply_ps),       code(Copy_opaqueCopy_ps),
    code(Copy_premultipliedClamp_ps),   code(Copy_saturatingCopy_ps),      code(BoxAverage_horizontalShrink_ps),
    code(BoxAverage_verticalShrink_ps), code(BoxAverage_resize_ps),        code(BoxAverage_resizeSingle_ps),
    code(Curve_brightPass_ps),          code(Curve_exponentialCurve_ps),   code(Curve_logarithmicCurve_ps),
    code(Curve_transitionMask_ps),      code(BlendMode_blendMode_ps),      code(BlendMode_blendModeOffset_ps),
};
// This checks only that the table length equals the enum count. Swapping two entries still
// compiles, but then an index would load the wrong shader.
static_assert(std::size(generalCode) == ShaderList::GeneralCount);

// In the order of the Compute indexes: PutPixel, CopyPixel, CopyPixelBetween.
const Code computeCode[] = {
    code(PixelCompute_putPixel_cs),
    code(PixelCompute_copyPixel_cs),
    code(PixelCompute_copyPixelBetween_cs),
};
static_assert(std::size(computeCode) == ShaderList::ComputeCount);

// In the order of the Object indexes.
const Code objectCode[] = {
    code(Object3D_textured_ps),
    code(Object3D_texturedDepth_ps),
    code(Object3D_texturedNormal_ps),
    code(Light3D_ps),
    code(Object3D_transparencyResolve_ps),
    code(Object3D_colored_ps),
    code(Object3D_coloredDepth_ps),
    code(Object3D_coloredNormal_ps),
    code(Shadow3D_texturedShadow_ps),
    code(Shadow3D_coloredShadow_ps),
    code(Object3D_texturedSingle_ps),
    code(Object3D_texturedBox2_ps),
    code(Object3D_texturedBox3_ps),
    code(Object3D_texturedBox4_ps),
    code(Object3D_texturedOver_ps),
    code(Object3D_texturedSingleOver_ps),
    code(Object3D_texturedBox2Over_ps),
    code(Object3D_texturedBox3Over_ps),
    code(Object3D_texturedBox4Over_ps),
};
static_assert(std::size(objectCode) == ShaderList::ObjectCount);

// In the order of the ObjectVertex indexes, which puts the light shader after the three colored
// ones, unlike the pixel table.
const Code objectVertexCode[] = {
    code(Object3D_textured_vs), code(Object3D_texturedDepth_vs),  code(Object3D_texturedNormal_vs),
    code(Object3D_colored_vs),  code(Object3D_coloredDepth_vs),   code(Object3D_coloredNormal_vs),
    code(Light3D_vs),           code(Shadow3D_texturedShadow_vs), code(Shadow3D_coloredShadow_vs),
};
static_assert(std::size(objectVertexCode) == ShaderList::ObjectVertexCount);

} // namespace

// If a load throws, the shaders already made are released by their unique_ptrs as the partly built
// object unwinds.
ShaderList::ShaderList(Media::Direct3DService& service) : service(service)
{
    for (size_t i = 0; i < GeneralCount; ++i) {
        generalShaders[i] = std::make_unique<Media::PixelShader>(service);
        generalShaders[i]->loadFromMemory(generalCode[i].words, generalCode[i].size);
    }
    for (size_t i = 0; i < ComputeCount; ++i) {
        computeShaders[i] = std::make_unique<Media::ComputeShader>(service);
        computeShaders[i]->loadFromMemory(computeCode[i].words, computeCode[i].size);
    }
    // No initial data is given, and the size equals the 16-byte sharedConstants copy that
    // setSharedConstants uploads.
    Media::ConstantBufferCommon::create(sharedBuffer, nullptr, 16);
    for (size_t i = 0; i < ObjectCount; ++i) {
        objectShaders[i] = std::make_unique<Media::PixelShader>(service);
        objectShaders[i]->loadFromMemory(objectCode[i].words, objectCode[i].size);
    }
    for (size_t i = 0; i < ObjectVertexCount; ++i) {
        objectVertexShaders[i] = std::make_unique<Media::VertexShader>(service);
        objectVertexShaders[i]->loadFromMemory(objectVertexCode[i].words, objectVertexCode[i].size);
    }
    // Both sizes come from the structs themselves, so each buffer matches the member copy uploaded
    // into it.
    Media::ConstantBufferCommon::create(objectBuffer, nullptr, sizeof(ObjectConstants));
    Media::ConstantBufferCommon::create(lightViewBuffer, nullptr, sizeof(LightViewConstants));
}

// Examples: a 3 x 3 box with blend 2 gives TexturedBox3, a 5 x 5 box with blend 0 gives
// TexturedOver, and a 2 x 3 box gives TexturedObject.
ShaderList::Object ShaderList::texturedPlain(const std::optional<Media::SampleBox>& box, int blend)
{
    const bool over = blend == 0;
    // With no box, or with a box that is not square, the general textured shader is used, since
    // only square boxes have specialised versions.
    if (!box || box->columns != box->rows) {
        return over ? TexturedOver : TexturedObject;
    }
    switch (box->columns) {
    case 1:
        return over ? TexturedSingleOver : TexturedSingle;
    case 2:
        return over ? TexturedBox2Over : TexturedBox2;
    case 3:
        return over ? TexturedBox3Over : TexturedBox3;
    case 4:
        return over ? TexturedBox4Over : TexturedBox4;
    default:
        return over ? TexturedOver : TexturedObject;
    }
}

// This always reads exactly 16 bytes from bytes, so the caller must supply at least that many.
void ShaderList::setSharedConstants(const void* bytes)
{
    std::memcpy(sharedConstants.data(), bytes, sharedConstants.size());
    service.context->updateBuffer(*sharedBuffer, sharedConstants.data());
    // Binding at pixel slot 0 replaces the object block that setObjectConstants binds there. The
    // pixel stage sees whichever of the two was set last.
    service.context->setConstantBuffer(Gpu::ShaderStage::Pixel, 0, sharedBuffer.get());
}

void ShaderList::setObjectConstants(const ObjectConstants& constants)
{
    // The last values are kept so that objectConstants() can return them after the upload.
    objectValues = constants;
    service.context->updateBuffer(*objectBuffer, &objectValues);
    service.context->setConstantBuffer(Gpu::ShaderStage::Vertex, 0, objectBuffer.get());
    // The object block takes slot 0 of both stages, which displaces the shared buffer from pixel
    // slot 0 until setSharedConstants runs again.
    service.context->setConstantBuffer(Gpu::ShaderStage::Pixel, 0, objectBuffer.get());
}

void ShaderList::setLightViewConstants(const LightViewConstants& constants)
{
    lightViewValues = constants;
    service.context->updateBuffer(*lightViewBuffer, &lightViewValues);
    // Only the vertex stage gets this block. Slot 1 leaves the object block at slot 0 in place.
    service.context->setConstantBuffer(Gpu::ShaderStage::Vertex, 1, lightViewBuffer.get());
}

} // namespace Resource
