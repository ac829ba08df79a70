// Verifying a phone number on the public web site in the desktop's
// browser, with a help form for people who get stuck.

export interface PhoneVerifyModalProps {
  onClose: () => void;
  /** The user already has a verified number. */
  changing: boolean;
}

export function PhoneVerifyModal(props: PhoneVerifyModalProps) {
  void props;
  return null;
}
