// SPDX-License-Identifier: Zlib
#pragma once

// The program names the vector, quaternion and matrix types and routines without the
// library's namespace; the operators and cross and dot are also found through their operands.

#include "vantorel/math.h"

using vantorel::Color4;
using vantorel::Matrix4;
using vantorel::Quaternion;
using vantorel::Vector2;
using vantorel::Vector3;
using vantorel::Vector4;

using vantorel::DEGREES_TO_RADIANS;
using vantorel::RADIANS_TO_DEGREES;

using vantorel::cross;
using vantorel::dot;

using vantorel::D3DXMatrixIdentity;
using vantorel::D3DXMatrixMultiply;
using vantorel::D3DXMatrixRotationQuaternion;
using vantorel::D3DXQuaternionMultiply;
using vantorel::D3DXQuaternionNormalize;
using vantorel::D3DXQuaternionRotationAxis;
using vantorel::D3DXQuaternionRotationMatrix;
using vantorel::D3DXQuaternionRotationYawPitchRoll;
using vantorel::D3DXVec2Normalize;
using vantorel::D3DXVec3Normalize;
using vantorel::D3DXVec4Normalize;
