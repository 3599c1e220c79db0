// The constants of every object draw, rewritten before each draw.
cbuffer Constant : register(b0) {
    float4x4 projection;  // the full transform of the draw
    float alpha;          // opacity multiplier
    int blend;            // blend mode id
    float4x4 normalWorld; // lit camera drawing: the normal matrix
    float shine;
};
