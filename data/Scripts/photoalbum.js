// Photo album for viewing on this PC: one photo per row, its report, category and texts beside it.
albumShow("column");
