package gov.telma.vask.korva.installer;

import java.awt.AWTError;
import java.awt.BorderLayout;
import java.awt.GraphicsEnvironment;
import java.awt.HeadlessException;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import javax.swing.JLabel;
import javax.swing.JOptionPane;
import javax.swing.JPanel;
import javax.swing.JTextField;

/**
 * The KORVA installation package: proposes the install folder, asks for it in a small window when
 * there is a display (takes the proposal when there is none, or the folder given as the first
 * argument), and installs the application's files there.
 * Exit status: 0 installed, 1 folder refused or install failed (nothing left behind), 2 no
 * machine, 3 cancelled by the user.
 */
public final class Installer {
    static final String VERSION = "KORVA20100826";
    static final String RELEASE = "KORVA2010a";
    static final String TITLE = RELEASE + " Installation";
    private static final String PAYLOAD = "payload/";
    private static final Charset ANSI = Charset.forName("windows-1252");

    private Installer() {
    }

    public static void main(String[] args) {
        Path jar;
        Machine machine;
        Map<String, byte[]> files;
        try {
            jar = Paths.get(Installer.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            machine = Machine.locate(jar.getParent());
            files = payload(jar);
        } catch (IOException | URISyntaxException e) {
            System.err.println("KORVAInstallationPackage: " + e.getMessage());
            System.exit(2);
            return;
        }
        String proposal = args.length > 0 ? args[0] : proposedFolder(machine);
        int status = -1;
        if (!headless()) {
            try {
                status = installWithWindow(machine, proposal, files);
            } catch (HeadlessException | AWTError | LinkageError e) {
                status = -1; // no usable display, or a runtime without windows
            }
        }
        if (status < 0)
            status = installHeadless(machine, proposal, files);
        System.exit(status);
    }

    private static boolean headless() {
        return GraphicsEnvironment.isHeadless() || "headless".equalsIgnoreCase(System.getenv("KORVA_UI"));
    }

    /**
     * The folder the installation suite's quick search looks in first for this Windows version,
     * so that the suite finds the application without a search of the disk. The program-files
     * location is chosen by the same folder tests as the suite's library.
     */
    static String proposedFolder(Machine m) {
        final String pf = "C:\\Program Files", x86 = "C:\\Program Files (x86)";
        final String documents = "C:\\Documents and Settings", users = "C:\\Users\\Public";
        int code = m.iniInt("windows", "major", 6) * 1000 + m.iniInt("windows", "minor", 1) * 100
                + m.iniInt("windows", "platform", 2) * 10;
        String location = switch (code) {
        case 5020, 5120 -> both(m, pf, documents) ? pf : "";
        case 5220 -> both(m, x86, users) ? x86 : both(m, pf, documents) ? pf : "";
        case 6020 -> both(m, pf, users) ? pf : both(m, x86, users) ? x86 : "";
        case 6120 -> both(m, x86, users) ? x86 : both(m, pf, users) ? pf : "";
        default -> "";
        };
        if (location.equals(x86))
            return users + "\\" + VERSION;
        if (location.equals(pf))
            return (code == 6020 ? users : documents) + "\\" + VERSION;
        return pf + "\\" + VERSION;
    }

    private static boolean both(Machine m, String a, String b) {
        try {
            return Files.isDirectory(m.hostPath(a)) && Files.isDirectory(m.hostPath(b));
        } catch (Refused e) {
            return false;
        }
    }

    private static int installHeadless(Machine m, String folder, Map<String, byte[]> files) {
        System.out.println("Installing " + RELEASE + " into " + folder + " ...");
        try {
            String done = install(m, folder, files);
            System.out.println(RELEASE + " has been installed in " + done + ".");
            return 0;
        } catch (Refused e) {
            System.err.println("KORVAInstallationPackage: " + e.getMessage());
            return 1;
        }
    }

    private static int installWithWindow(Machine m, String proposal, Map<String, byte[]> files) {
        JTextField field = new JTextField(proposal, 40);
        JPanel panel = new JPanel(new BorderLayout(0, 6));
        panel.add(new JLabel("Install " + RELEASE + " (" + VERSION + ") into this folder:"), BorderLayout.NORTH);
        panel.add(field, BorderLayout.CENTER);
        Object[] buttons = {"Install", "Cancel"};
        while (true) {
            int answer = JOptionPane.showOptionDialog(null, panel, TITLE, JOptionPane.OK_CANCEL_OPTION,
                    JOptionPane.PLAIN_MESSAGE, null, buttons, buttons[0]);
            if (answer != 0)
                return 3;
            try {
                String done = install(m, field.getText(), files);
                JOptionPane.showMessageDialog(null, RELEASE + " has been installed in " + done + ".", TITLE,
                        JOptionPane.INFORMATION_MESSAGE);
                return 0;
            } catch (Refused e) {
                JOptionPane.showMessageDialog(null, e.getMessage(), TITLE, JOptionPane.ERROR_MESSAGE);
            }
        }
    }

    /** The application's files, by path below the install folder. */
    static Map<String, byte[]> payload(Path jar) throws IOException {
        Map<String, byte[]> files = new LinkedHashMap<>();
        try (JarFile j = new JarFile(jar.toFile())) {
            for (Enumeration<JarEntry> e = j.entries(); e.hasMoreElements();) {
                JarEntry entry = e.nextElement();
                if (entry.isDirectory() || !entry.getName().startsWith(PAYLOAD))
                    continue;
                try (InputStream in = j.getInputStream(entry)) {
                    files.put(entry.getName().substring(PAYLOAD.length()), crlf(in.readAllBytes()));
                }
            }
        }
        if (files.isEmpty())
            throw new IOException("the package " + jar + " holds no application files");
        return files;
    }

    // The application's files are Windows text files.
    private static byte[] crlf(byte[] text) {
        ByteArrayOutputStream out = new ByteArrayOutputStream(text.length + 64);
        for (int i = 0; i < text.length; ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
                out.write('\r');
            out.write(text[i]);
        }
        return out.toByteArray();
    }

    static String setenv(String root) {
        return String.join("\r\n", "@echo off", "REM Environment of the KORVA application.",
                "set KORVA_HOME=" + root, "set ANT_HOME=" + root + "\\Ant", "set PATH=%ANT_HOME%\\bin;%PATH%", "");
    }

    /**
     * Installs into folder; returns the folder as installed. Every target is checked before the
     * first write, and a failure while writing undoes what was written, so a refused or failed
     * install leaves the machine as it was.
     */
    static String install(Machine m, String folder, Map<String, byte[]> files) throws Refused {
        String root = folder.strip();
        while (root.endsWith("\\") || root.endsWith("/"))
            root = root.substring(0, root.length() - 1).strip();
        if (root.length() <= 2)
            throw new Refused("Please choose a folder to install " + RELEASE + " into, not a whole drive ("
                    + folder + ").");
        if (!ANSI.newEncoder().canEncode(root))
            throw new Refused("The folder name '" + root + "' has characters that Windows cannot store here.");
        Path host = m.hostPath(root);
        if (m.driveType(root.charAt(0)).equals("cdrom"))
            throw new Refused("The media is write protected. (" + root + ")");

        Map<Path, byte[]> targets = new LinkedHashMap<>();
        targets.put(m.hostPath(root + "\\setenv.bat"), setenv(root).getBytes(ANSI));
        for (Map.Entry<String, byte[]> f : files.entrySet())
            targets.put(m.hostPath(root + "\\" + f.getKey().replace('/', '\\')), f.getValue());
        Path shared = m.hostPath(root + "\\SharedWork");

        List<Path> folders = new ArrayList<>();
        for (Path t : targets.keySet())
            folders.add(t.getParent());
        folders.add(shared);
        for (Path dir : folders)
            for (Path p = dir; p != null; p = p.getParent())
                if (Files.exists(p) && !Files.isDirectory(p))
                    throw new Refused("The folder '" + root + "' cannot be created: a file named '"
                            + p.getFileName() + "' is in the way.");
        for (Path t : targets.keySet()) {
            if (Files.isDirectory(t, LinkOption.NOFOLLOW_LINKS))
                throw new Refused("Access is denied. (" + t.getFileName() + " is a folder)");
            if (Files.exists(t, LinkOption.NOFOLLOW_LINKS) && Machine.attributes(t) != 0)
                throw new Refused("Access is denied. (" + windowsName(root, host, t) + ")");
        }

        List<Path> made = new ArrayList<>();
        Map<Path, byte[]> replaced = new LinkedHashMap<>();
        try {
            for (Path dir : folders)
                makeFolders(dir, made);
            for (Map.Entry<Path, byte[]> t : targets.entrySet()) {
                if (Files.exists(t.getKey()))
                    replaced.put(t.getKey(), Files.readAllBytes(t.getKey()));
                else
                    made.add(t.getKey());
                // Written in place: an existing file keeps its attributes.
                Files.write(t.getKey(), t.getValue());
            }
        } catch (IOException e) {
            undo(made, replaced);
            String reason = String.valueOf(e.getMessage());
            if (reason.contains("No space left"))
                reason = "There is not enough space on the disk.";
            throw new Refused(RELEASE + " could not be installed in " + root + ": " + reason);
        }
        return root;
    }

    private static void makeFolders(Path dir, List<Path> made) throws IOException {
        if (Files.isDirectory(dir))
            return;
        makeFolders(dir.getParent(), made);
        Files.createDirectory(dir);
        made.add(dir);
    }

    private static void undo(List<Path> made, Map<Path, byte[]> replaced) {
        for (Map.Entry<Path, byte[]> r : replaced.entrySet()) {
            try {
                Files.write(r.getKey(), r.getValue());
            } catch (IOException ignored) {
                // Nothing more can be done for this file; the others are still put back.
            }
        }
        for (int i = made.size() - 1; i >= 0; --i) {
            try {
                Files.deleteIfExists(made.get(i));
            } catch (IOException ignored) {
                // A folder the failed write left non-empty stays.
            }
        }
    }

    private static String windowsName(String root, Path host, Path target) {
        return root + "\\" + host.relativize(target).toString().replace('/', '\\');
    }
}
