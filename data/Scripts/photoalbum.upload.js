// Photo album for the web server: one photo per row with its report, category and texts beside it.
albumUpload("column");
