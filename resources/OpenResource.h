// The one door from the stream functions into the embedded files: kaopen asks it first, and
// opens the name on disk when it answers null. Declared on its own so that callers need
// neither CResFile nor the catalogue.
#ifndef KAVO_RESOURCES_OPENRESOURCE_H
#define KAVO_RESOURCES_OPENRESOURCE_H

struct IFile;

// A new, open CResFile for an embedded file's name, owned by the caller; null when the name
// denotes no embedded file or its expansion failed. Names of 1 to 1023 bytes are looked up;
// each byte becomes one code unit, sign-extended to 16 bits, with no code page applied.
IFile* openResource(const char* name);

#endif
