// Photo album for the web server: a table of three photos per row, each with its report, category and texts.
albumUpload("tab");
