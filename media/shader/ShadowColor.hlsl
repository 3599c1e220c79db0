// A coloured object into a light's shadow map.
#include "ShadowMap.hlsli"

void main(float4 position : SV_Position, float k : TEXCOORD1) {
    storeShadow(position, k);
}
