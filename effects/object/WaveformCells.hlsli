// Shared by the waveform display's passes: its constants, the uploaded row of samples or band
// levels (0 outside the row) and the cell a pixel falls in.
Texture2D<float> texture0 : register(t0);
cbuffer constant0 : register(b0) {
    float4 color;
    int2 size;  // output width and height
    int2 res;   // cells across and down
    float2 pad; // half the drawn share of a cell
    float vol;
};

float valueAt(int k) {
    uint width, height;
    texture0.GetDimensions(width, height);
    return k < 0 || k >= int(width) ? 0.0 : texture0.Load(int3(k, 0, 0));
}

// The cell index and the position inside it along one axis; false in the gap between cells.
bool cell(float c, float padding, out int index) {
    index = int(trunc(c));
    return abs(c - float(index) - 0.5) <= padding;
}
