#ifndef CWJREADERROR_H
#define CWJREADERROR_H

class KVXError;

// Shows a failed read of the document in the printouts' one way; true when
// there was one. The printouts go on without the rows, as a user who closes
// the box expects the rest of the job to come out.
bool showReadError(const KVXError &error);

#endif // CWJREADERROR_H
