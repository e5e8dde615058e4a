// A file object from host code built without type information (/GR-); msvc_host_no_rtti.cpp.
#pragma once

#include "kavo/IFile.h"

IFile* makeObjectWithoutTypeInformation(int* destroyed);
