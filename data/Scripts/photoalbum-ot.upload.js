// Photo album for the web server: one photo per row with only the photo's own caption and comment.
albumUpload("comments");
