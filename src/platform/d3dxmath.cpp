/*
 * Implements the helpers for row vectors. A point is multiplied as v x M, so translations sit in
 * row 3, and a product m1 x m2 applies m1 first.
 */
#include "platform/d3dxmath.h"

#include <cmath>

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            // Entry (i, j) is row i of this matrix dotted with column j of other.
            for (int k = 0; k < 4; ++k) s += m[i][k] * other.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX{};
    // All entries are zeroed first, so only the diagonal holds 1.
    for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
    return out;
}

float D3DXVec3Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

D3DXVECTOR3 D3DXVec3CrossOf(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float length = std::sqrt(D3DXVec3Dot(*v, *v));
    *out = length > 0.0f ? *v * (1.0f / length) : D3DXVECTOR3{};
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    D3DXVECTOR3 zaxis, xaxis;
    // The view's z axis points from eye to at, x is up crossed with z, and y is z crossed with x.
    // This gives a left-handed frame even when up is not perpendicular to the view direction.
    const D3DXVECTOR3 forward = *at - *eye;
    D3DXVec3Normalize(&zaxis, &forward);
    const D3DXVECTOR3 side = D3DXVec3CrossOf(*up, zaxis);
    // The last row moves the eye to the origin by the negative projections of eye on each axis.
    D3DXVec3Normalize(&xaxis, &side);
    const D3DXVECTOR3 yaxis = D3DXVec3CrossOf(zaxis, xaxis);
    *out = D3DXMATRIX{{
        {xaxis.x, yaxis.x, zaxis.x, 0},
        {xaxis.y, yaxis.y, zaxis.y, 0},
        {xaxis.z, yaxis.z, zaxis.z, 0},
        {-D3DXVec3Dot(xaxis, *eye), -D3DXVec3Dot(yaxis, *eye), -D3DXVec3Dot(zaxis, *eye), 1},
    }};
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    const float yscale = 1.0f / std::tan(fovy / 2);
    // Depth becomes (zf z - zn zf) / (zf - zn) with w = z. For zn = 1 and zf = 11: z = 1 gives 0 /
    // 1 = 0, and z = 11 gives 11 / 11 = 1.
    const float xscale = yscale / aspect;
    *out = D3DXMATRIX{{
        {xscale, 0, 0, 0},
        {0, yscale, 0, 0},
        {0, 0, zf / (zf - zn), 1},
        {0, 0, -zn * zf / (zf - zn), 0},
    }};
    return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    // The rows are the images of the axes: y maps to (0, c, s), so a positive angle turns y toward
    // z.
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    // Normalising first lets callers pass an axis of any length.
    D3DXVec3Normalize(&v, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *out = D3DXMATRIX{{
        {t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0},
        {t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0},
        {t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0},
        {0, 0, 0, 1},
    }};
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    // Row 3 holds the offset, because row vectors carry w = 1 there.
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

// operator* builds the product in a separate matrix, so out may alias m1 or m2.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    *out = *m1 * *m2;
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    float r[4];
    for (int c = 0; c < 4; ++c) r[c] = v->x * m->m[0][c] + v->y * m->m[1][c] + v->z * m->m[2][c] + m->m[3][c];
    // A w of exactly 0 is divided by 1 instead, so the result stays finite.
    const float w = r[3] != 0.0f ? r[3] : 1.0f;
    *out = {r[0] / w, r[1] / w, r[2] / w};
    return out;
}
