// A host object from a source built without type information; see no_rtti_file.cpp.
#ifndef KAVO_TESTS_NO_RTTI_FILE_H
#define KAVO_TESTS_NO_RTTI_FILE_H

#include "kavo/IFile.h"

IFile* makeNoRttiFile(int* destroyed);

#endif
