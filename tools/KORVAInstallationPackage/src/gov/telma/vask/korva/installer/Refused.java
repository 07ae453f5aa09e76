package gov.telma.vask.korva.installer;

/** A folder or file the installer may not use; the message is what the user is shown. */
final class Refused extends Exception {
    private static final long serialVersionUID = 1L;

    Refused(String message) {
        super(message);
    }
}
