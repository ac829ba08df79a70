// The update check, its prompts and the installation.
export { checkForUpdate } from "./checkForUpdate";
export { compareVersions } from "./compareVersions";
export { showForcedUpdate } from "./forcedUpdate";
export { installUpdate } from "./installUpdate";
export { openDownloadPage } from "./openDownloadPage";
export { startUpdateChecks, UPDATE_CHECK_INTERVAL_MS, UPDATE_CHECK_JITTER_MS } from "./updateChecks";
export { UPDATE_CACHE_TTL_MS } from "./updateMemory";
export { UpdatePrompts } from "./UpdatePrompts";
