// MATRIX: each rotation computes cos and sin once, the six changed entries
// from the old matrix, and only then stores them.
#include "flight/matrix.h"

#include <cmath>

void xformpoint(double xform[3][3], const double* SourceVec, double* DestVec) {
    for (int i = 0; i < 3; i++) {
        DestVec[i] = 0.0;
        for (int j = 0; j < 3; j++) DestVec[i] = xform[i][j] * SourceVec[j] + DestVec[i];
    }
}

void AppendRotationX(double XformToChange[3][3], double Angle) {
    double CosTemp = cos(Angle);
    double SinTemp = sin(Angle);
    double row1[3], row2[3];
    for (int j = 0; j < 3; j++) {
        row1[j] = XformToChange[1][j] * CosTemp - XformToChange[2][j] * SinTemp;
        row2[j] = XformToChange[1][j] * SinTemp + XformToChange[2][j] * CosTemp;
    }
    for (int j = 0; j < 3; j++) {
        XformToChange[1][j] = row1[j];
        XformToChange[2][j] = row2[j];
    }
}

// Turns columns a and b of M by the angle whose cosine and sine are given:
// new a = a ca + b sa, new b = -sa a + b ca. appendx turns (1, 2), appendy
// (2, 0) and appendz (0, 1): each the standard rotation about its own axis.
static void rotate_columns(double xform[3][3], int a, int b, double CosTemp, double SinTemp) {
    double col_a[3], col_b[3];
    for (int i = 0; i < 3; i++) {
        col_a[i] = xform[i][a] * CosTemp + xform[i][b] * SinTemp;
        col_b[i] = -SinTemp * xform[i][a] + xform[i][b] * CosTemp;
    }
    for (int i = 0; i < 3; i++) {
        xform[i][a] = col_a[i];
        xform[i][b] = col_b[i];
    }
}

void appendx(double xform[3][3], double angle) {
    double CosTemp = cos(angle);
    double SinTemp = sin(angle);
    rotate_columns(xform, 1, 2, CosTemp, SinTemp);
}

void appendy(double xform[3][3], double Angle) {
    double CosTemp = cos(Angle);
    double SinTemp = sin(Angle);
    rotate_columns(xform, 2, 0, CosTemp, SinTemp);
}

void appendz(double xform[3][3], double Angle) {
    double CosTemp = cos(Angle);
    double SinTemp = sin(Angle);
    rotate_columns(xform, 0, 1, CosTemp, SinTemp);
}
