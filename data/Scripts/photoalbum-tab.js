// Photo album for viewing on this PC: a table of three photos per row, each with its report, category and texts.
albumShow("tab");
