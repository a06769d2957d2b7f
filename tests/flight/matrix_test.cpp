/*
 * Checks the in-place 3 x 3 rotations and the matrix-vector product that the attitude rests on.
 * Each rotation is compared with a full product of textbook matrices, driven by a table that says
 * on which side it multiplies: AppendRotationX turns about the outer x axis, the others about the
 * matrix's own axes. Further tests fix the signs, the start attitude and the build-up of rounding
 * errors.
 */
#include "flight/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

typedef double Matrix[3][3];

void set_identity(Matrix m) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[i][j] = i == j ? 1.0 : 0.0;
}

// A general attitude: no entry zero, no symmetry that hides a swapped index.
void set_general(Matrix m) {
    // Building the input with functions under test does no harm: the expected result is worked out
    // from whatever matrix comes out.
    set_identity(m);
    appendz(m, 0.7);
    appendx(m, -0.4);
    appendy(m, 1.1);
}

// out must be a different matrix from a and b, since it is overwritten while they are still being
// read.
void multiply(const Matrix a, const Matrix b, Matrix out) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            out[i][j] = 0;
            for (int k = 0; k < 3; k++) out[i][j] += a[i][k] * b[k][j];
        }
}

void rx(double a, Matrix r) {
    Matrix m = {{1, 0, 0}, {0, cos(a), -sin(a)}, {0, sin(a), cos(a)}};
    memcpy(r, m, sizeof m);
}
// The minus sign sits at the lower left, so a positive angle takes the x axis towards -z: the
// right wing goes down.
void ry(double a, Matrix r) {
    Matrix m = {{cos(a), 0, sin(a)}, {0, 1, 0}, {-sin(a), 0, cos(a)}};
    memcpy(r, m, sizeof m);
}
void rz(double a, Matrix r) {
    Matrix m = {{cos(a), -sin(a), 0}, {sin(a), cos(a), 0}, {0, 0, 1}};
    memcpy(r, m, sizeof m);
}

void expect_near(const Matrix a, const Matrix b, double tolerance) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(a[i][j], b[i][j], tolerance) << i << "," << j;
}

struct Rotation {
    const char* name;
    void (*rotate)(Matrix, double);
    void (*reference)(double, Matrix);
    bool on_rows;       // R x M instead of M x R
    int untouched;      // the row (on_rows) or column that must stay as it was
};

const Rotation rotations[] = {
    {"AppendRotationX", AppendRotationX, rx, true, 0},
    {"appendx", appendx, rx, false, 0},
    {"appendy", appendy, ry, false, 1},
    {"appendz", appendz, rz, false, 2},
};

TEST(Matrix, EachRotationIsTheStandardOneOnTheDocumentedSide) {
    for (const Rotation& r : rotations) {
        SCOPED_TRACE(r.name);
        Matrix m, expected, rot;
        set_general(m);
        r.reference(0.37, rot);
        if (r.on_rows)
            multiply(rot, m, expected);
        else
            multiply(m, rot, expected);
        // The rotation overwrites m, so the expected product and this copy must both be made
        // first. The row or column of the rotation axis is later compared exactly, since it should
        // not be computed at all.
        Matrix before;
        memcpy(before, m, sizeof m);
        r.rotate(m, 0.37);
        expect_near(m, expected, 1e-15);
        for (int k = 0; k < 3; k++) {
            if (r.on_rows)
                EXPECT_EQ(m[r.untouched][k], before[r.untouched][k]);
            else
                EXPECT_EQ(m[k][r.untouched], before[k][r.untouched]);
        }
    }
}

TEST(Matrix, ZeroAngleLeavesTheMatrixAndAnAngleAndItsNegativeUndoEachOther) {
    for (const Rotation& r : rotations) {
        SCOPED_TRACE(r.name);
        Matrix m, original;
        set_general(m);
        memcpy(original, m, sizeof m);
        r.rotate(m, 0.0);
        // Sine 0 and cosine 1 make the arithmetic exact, so the bytes must match. Turning by 0.9
        // and back rounds, hence the tolerance below.
        EXPECT_EQ(memcmp(m, original, sizeof m), 0);
        r.rotate(m, 0.9);
        r.rotate(m, -0.9);
        expect_near(m, original, 1e-15);
    }
}

TEST(Matrix, StartAttitudeTurnsTheNoseNineDegreesRight) {
    Matrix m;
    set_identity(m);
    appendz(m, -0.157);
    EXPECT_NEAR(m[0][0], 0.98770, 5e-6);
    EXPECT_NEAR(m[1][0], -0.15636, 5e-6);
    EXPECT_EQ(m[2][0], 0.0);
    EXPECT_NEAR(m[0][1], 0.15636, 5e-6);
    EXPECT_NEAR(m[1][1], 0.98770, 5e-6);
    EXPECT_EQ(m[2][1], 0.0);
}

TEST(Matrix, OwnAxisAndOuterFrameRotationsAgreeOnlyOnTheIdentity) {
    Matrix a, b;
    set_identity(a);
    set_identity(b);
    appendx(a, 0.5);
    AppendRotationX(b, 0.5);
    // With the identity the side does not matter, so not even rounding may differ. On a general
    // matrix the gap must exceed 0.1, which shows that the two really multiply on different sides.
    expect_near(a, b, 0.0);

    set_general(a);
    set_general(b);
    appendx(a, 0.5);
    AppendRotationX(b, 0.5);
    double largest = 0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) largest = fmax(largest, fabs(a[i][j] - b[i][j]));
    EXPECT_GT(largest, 0.1);
}

// The attitude's columns are wing, nose and up axis in world axes (z up).
TEST(Matrix, PositiveAnglesRaiseTheNoseDropTheRightWingAndYawLeft) {
    Matrix m;
    set_identity(m);
    appendx(m, 0.1);
    EXPECT_GT(m[2][1], 0.0);  // nose up
    set_identity(m);
    appendy(m, 0.1);
    EXPECT_LT(m[2][0], 0.0);  // right wing down
    set_identity(m);
    appendz(m, 0.1);
    EXPECT_LT(m[0][1], 0.0);  // nose towards -x, the left
}

TEST(Matrix, RotationsKeepTheMatrixOrthonormal) {
    Matrix m;
    set_identity(m);
    for (int step = 0; step < 10000; step++) {
        appendz(m, 0.013);
        appendx(m, -0.021);
        appendy(m, 0.034);
    }
    // A matrix times its transpose is the identity when its rows have length 1 and are
    // perpendicular. After 30,000 rotations with no correction in between, the drift must stay
    // within 1e-12.
    Matrix transpose, product, identity;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) transpose[i][j] = m[j][i];
    multiply(m, transpose, product);
    set_identity(identity);
    expect_near(product, identity, 1e-12);
}

TEST(Matrix, XformpointMultipliesMatrixByVector) {
    Matrix m;
    set_identity(m);
    // The nines would show an element of dest that was never written.
    double source[3] = {1.5, -2.25, 3.0}, dest[3] = {9, 9, 9};
    xformpoint(m, source, dest);
    EXPECT_EQ(dest[0], 1.5);
    EXPECT_EQ(dest[1], -2.25);
    EXPECT_EQ(dest[2], 3.0);

    // No symmetry here, so a transposed product shows: the first row gives 1 - 2 + 6 = 5, while
    // the first column would give 1 - 4 + 14 = 11.
    Matrix a = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
    double v[3] = {1, -1, 2};
    xformpoint(a, v, dest);
    EXPECT_EQ(dest[0], 5.0);
    EXPECT_EQ(dest[1], 11.0);
    EXPECT_EQ(dest[2], 19.0);
}

}  // namespace
