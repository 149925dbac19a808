// Photo album for viewing on this PC: one photo per row with only its own caption and comment.
albumShow("comments");
