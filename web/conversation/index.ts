// The conversation area: what other areas may use.
export { ChatArea } from "./ChatArea";
export type { CallKind, ChatAreaProps } from "./ChatArea";
export { FullTextWindow } from "./FullTextWindow";
export { fileInfoFromPath, MIME_BY_EXTENSION, useFileDrop } from "./fileDrop";
export type { FileDropSources } from "./fileDrop";
export { UploadGate } from "./uploadGate";
export { uploadDirect, uploadFile, uploadViaPresign } from "./uploadFile";
export type { UploadContext, UploadPreparation } from "./uploadFile";
export {
  itemFromPath,
  itemsFromChooser,
  itemsFromPaths,
  pickPhotoItems,
  PHOTO_PICKER_EXTENSIONS,
  SHELL_FILES,
} from "./uploadIntake";
export { blobToDataUrl, imagePreviewDataUrl, previewBoxSize } from "./uploadPreview";
export { runningUploads, sendAttachments, sendFiles } from "./uploadPipeline";
export type { FileSendDeps, FileSendSink, PendingFileSend, SendCaptionText } from "./uploadPipeline";
export { formatByteSize, groupFilesForSending, MAX_FILE_BYTES, MAX_IMAGE_BYTES, MAX_VIDEO_BYTES } from "./uploadRules";
export type { FileItem, UploadedFile } from "./uploadRules";
export { AttachPreviewDialog } from "./AttachPreviewDialog";
export type { AttachPreviewDialogProps } from "./AttachPreviewDialog";
export { FileDropOverlay } from "./FileDropOverlay";
