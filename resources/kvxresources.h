#ifndef KVXRESOURCES_H
#define KVXRESOURCES_H

// The resources live in the static library kvx; a static library's resources
// must be registered by hand before the first ":/" path is read.
namespace KVXResources {
void init();
}

#endif // KVXRESOURCES_H
