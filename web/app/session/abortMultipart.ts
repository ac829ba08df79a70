// Tells the API server to drop a multipart upload a previous run left
// unfinished, so its parts do not linger at the object store.
import { authorizedFetch, jsonInit } from "../../server/rest";
import { serverConfig } from "../../server/serverConfig";
import { getAccessToken } from "../../server/tokens";
import type { AppContext } from "../appContext";

export interface MultipartUploadRef {
  filePath: string;
  uploadId: string;
}

/** The abort for `restorePendingSends`; without a session it does nothing. */
export function abortMultipartFor(app: AppContext): (ref: MultipartUploadRef) => Promise<void> {
  return async (ref) => {
    if (getAccessToken() === null) return;
    const response = await authorizedFetch(
      `${serverConfig.apiUrl}/api/v1/files/upload/direct/abort`,
      jsonInit({ file_path: ref.filePath, upload_id: ref.uploadId }),
      { fetcher: app.services.fetch },
    );
    await response.body?.cancel().catch(() => {});
    if (!response.ok) throw new Error(`upload abort failed (${response.status})`);
  };
}
