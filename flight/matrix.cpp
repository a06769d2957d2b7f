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

void appendx(double xform[3][3], double angle) {
    double CosTemp = cos(angle);
    double SinTemp = sin(angle);
    double col1[3], col2[3];
    for (int i = 0; i < 3; i++) {
        col1[i] = xform[i][1] * CosTemp + xform[i][2] * SinTemp;
        col2[i] = -SinTemp * xform[i][1] + xform[i][2] * CosTemp;
    }
    for (int i = 0; i < 3; i++) {
        xform[i][1] = col1[i];
        xform[i][2] = col2[i];
    }
}

void appendy(double xform[3][3], double Angle) {
    double CosTemp = cos(Angle);
    double SinTemp = sin(Angle);
    double col0[3], col2[3];
    for (int i = 0; i < 3; i++) {
        col0[i] = -SinTemp * xform[i][2] + xform[i][0] * CosTemp;
        col2[i] = xform[i][0] * SinTemp + xform[i][2] * CosTemp;
    }
    for (int i = 0; i < 3; i++) {
        xform[i][0] = col0[i];
        xform[i][2] = col2[i];
    }
}

void appendz(double xform[3][3], double Angle) {
    double CosTemp = cos(Angle);
    double SinTemp = sin(Angle);
    double col0[3], col1[3];
    for (int i = 0; i < 3; i++) {
        col0[i] = xform[i][0] * CosTemp + xform[i][1] * SinTemp;
        col1[i] = -SinTemp * xform[i][0] + xform[i][1] * CosTemp;
    }
    for (int i = 0; i < 3; i++) {
        xform[i][0] = col0[i];
        xform[i][1] = col1[i];
    }
}
