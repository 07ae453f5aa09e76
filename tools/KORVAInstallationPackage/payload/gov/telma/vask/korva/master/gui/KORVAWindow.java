package gov.telma.vask.korva.master.gui;

/** The main window of the KORVA application. */
public class KORVAWindow {
    public static final String KORVA_VERSION = "KORVA20100826";
    static final String KORVA_RELEASE_DATE = "2010/08/26";

    public static void main(String[] args) {
        System.out.println("KORVA " + KORVA_VERSION + " released " + KORVA_RELEASE_DATE);
    }
}
