// MATRIX: 3 x 3 rotations (row-major, double[3][3]) and the transform of a
// vector. The rotations change the matrix in place and never re-normalise.
#pragma once

// DestVec = M x SourceVec. DestVec must be a different vector from SourceVec.
void xformpoint(double xform[3][3], const double* SourceVec, double* DestVec);

// M = Rx(Angle) x M: a rotation in the matrix's outer frame (rows 1 and 2).
void AppendRotationX(double XformToChange[3][3], double Angle);

// M = M x Rx / Ry / Rz: rotations about the matrix's own axes. On the
// attitude a positive angle raises the nose (x), drops the right wing (y)
// and turns the nose to the left (z).
void appendx(double xform[3][3], double angle);
void appendy(double xform[3][3], double Angle);
void appendz(double xform[3][3], double Angle);
