// The banner above the tab bar while a newer version waits to be installed.
export interface UpdateBannerProps {
  version: string;
  onClick: () => void;
}

export function UpdateBanner(props: UpdateBannerProps) {
  void props;
  return null;
}
