document.title + " via file"
