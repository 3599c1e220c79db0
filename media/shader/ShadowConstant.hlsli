// The light-space transform of a shadow-map draw.
cbuffer LightConstant : register(b1) {
    float4x4 lightProjection;
};
