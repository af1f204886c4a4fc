/*
 * Checks the D3DX-style matrix and vector helpers against hand-worked values: a left-handed
 * look-at view, a perspective projection, axis rotations, matrix products and normalisation. Each
 * test builds a matrix, transforms a few points with D3DXVec3TransformCoord, and compares every
 * component within 1e-5 through the two helpers below.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/d3dxmath.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Expected values are written row by row as actual(r, c) reads them. Points are row vectors, so
// the fourth row carries the translation, as {0, 0, 10, 1} does for the eye 10 m south.
void ExpectMatrix(const D3DXMATRIX& actual, const float (&expected)[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual(r, c), expected[r][c], 1e-5f) << "row " << r << " column " << c;
}

void ExpectVector(const D3DXVECTOR3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(D3dxMath, LookAtFromAKnownEye) {
    // Looking north from 10 m south with z up: world -x is to the right.
    const D3DXVECTOR3 eye{0, -10, 0}, at{0, 0, 0}, up{0, 0, 1};
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    ExpectMatrix(view, {{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 10, 1}});
    D3DXVECTOR3 v;
    const D3DXVECTOR3 west{1, 0, 0};
    D3DXVec3TransformCoord(&v, &west, &view);
    ExpectVector(v, -1, 0, 10);
}

TEST(D3dxMath, PerspectiveMapsNearToZeroAndFarToOne) {
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 2, 2.0f, 1.0f, 11.0f);
    // A quarter-turn field of view gives a y scale of 1, and aspect 2 halves x to 0.5. Depth
    // scales by 11 / 10 = 1.1 and shifts by -1 * 11 / 10 = -1.1. So (1,1,1) divides by w = 1 to
    // depth 0, and (11,11,11) divides by w = 11 to (12.1 - 1.1) / 11 = 1.
    ExpectMatrix(projection, {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.1f, 1}, {0, 0, -1.1f, 0}});
    D3DXVECTOR3 v;
    for (const auto& [z, depth] : {std::pair{1.0f, 0.0f}, {11.0f, 1.0f}}) {
        const D3DXVECTOR3 p{z, z, z};
        D3DXVec3TransformCoord(&v, &p, &projection);
        ExpectVector(v, 0.5f, 1.0f, depth);
    }
}

TEST(D3dxMath, RotationsAndTheirProducts) {
    D3DXMATRIX m;
    D3DXVECTOR3 v;
    const D3DXVECTOR3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};

    D3DXMatrixRotationX(&m, kPi / 2);
    D3DXVec3TransformCoord(&v, &y, &m);
    ExpectVector(v, 0, 0, 1);
    D3DXMatrixRotationZ(&m, kPi / 2);
    D3DXVec3TransformCoord(&v, &x, &m);
    ExpectVector(v, 0, 1, 0);

    // An axis of any length; a third of a turn about the diagonal moves x to y to z.
    const D3DXVECTOR3 longZ{0, 0, 2}, diagonal{1, 1, 1};
    D3DXMatrixRotationAxis(&m, &longZ, kPi / 2);
    D3DXVec3TransformCoord(&v, &x, &m);
    ExpectVector(v, 0, 1, 0);
    D3DXMatrixRotationAxis(&m, &diagonal, 2 * kPi / 3);
    D3DXVec3TransformCoord(&v, &x, &m);
    ExpectVector(v, 0, 1, 0);
    D3DXVec3TransformCoord(&v, &y, &m);
    ExpectVector(v, 0, 0, 1);

    // The left matrix applies first.
    D3DXMATRIX move, turn, both;
    D3DXMatrixTranslation(&move, 1, 2, 3);
    D3DXMatrixRotationZ(&turn, kPi / 2);
    // The origin first moves to (1, 2, 3), then the quarter turn about z takes (1, 2) to (-2, 1).
    // In the reverse order z stays (0, 0, 1) under the turn and then moves to (1, 2, 4).
    D3DXMatrixMultiply(&both, &move, &turn);
    const D3DXVECTOR3 origin{0, 0, 0};
    D3DXVec3TransformCoord(&v, &origin, &both);
    ExpectVector(v, -2, 1, 3);
    D3DXMatrixMultiply(&both, &turn, &move);
    D3DXVec3TransformCoord(&v, &z, &both);
    ExpectVector(v, 1, 2, 4);

    D3DXMatrixIdentity(&m);
    ExpectMatrix(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST(D3dxMath, NormaliseAndVectorArithmetic) {
    D3DXVECTOR3 v;
    const D3DXVECTOR3 a{3, 0, 4}, zero{0, 0, 0};
    D3DXVec3Normalize(&v, &a);
    ExpectVector(v, 0.6f, 0, 0.8f);
    D3DXVec3Normalize(&v, &zero);
    EXPECT_EQ(v, zero);
    EXPECT_EQ(a + D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 2, 7));
    EXPECT_EQ(a * 2.0f, D3DXVECTOR3(6, 0, 8));
}

}  // namespace
