-- The script folder's files under library names.
Resource = {
  readString = _readString,
  loadString = _loadString,
  getFilesInFolder = _getFiles,
  fileExists = _fileExists,
  folderExists = _folderExists,
}
