// Luminance and colour differences of the colour and key filters, and back.
static const float3 kLuma = float3(0.299, 0.587, 0.114);

float3 toYuv(float3 c) {
    return float3(dot(c, kLuma), dot(c, float3(-0.169, -0.331, 0.5)), dot(c, float3(0.5, -0.419, -0.081)));
}

float3 toRgb(float3 yuv) {
    return float3(yuv.x + 1.402 * yuv.z, yuv.x - 0.344 * yuv.y - 0.714 * yuv.z, yuv.x + 1.772 * yuv.y);
}
