<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name>HelpWindow</name>
    <message>
        <source>&lt;b&gt;I - Raccourcis globaux&lt;/b&gt;</source>
        <translation>&lt;b&gt;I - Global shortcuts&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&amp;emsp;i ==&gt; Sur la Cellule active, affichage des informations relatives au flux vidéo (dimension, débit, encodage, perte de paquets…)</source>
        <translation>&amp;emsp;i ==&gt; On the active cell, shows information about the video stream (size, bit rate, encoding, packet loss…)</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + i ==&gt; Idem que ci-dessus, mais l&apos;action porte sur les Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + i ==&gt; Same as above, for the cells of the mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;5 ==&gt; Permet de sélectionner la Cellule active</source>
        <translation>&amp;emsp;5 ==&gt; Selects the active cell</translation>
    </message>
    <message>
        <source>&amp;emsp;s ==&gt; Snapshot dans la Cellule active</source>
        <translation>&amp;emsp;s ==&gt; Snapshot of the active cell</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + s ==&gt; Snapshot des Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + s ==&gt; Snapshot of the cells of the mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;o ==&gt; Afficher les objets de la caméra</source>
        <translation>&amp;emsp;o ==&gt; Shows the camera&apos;s objects</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + o ==&gt; Afficher les objets des caméras des Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + o ==&gt; Shows the objects of the cameras of the mosaic&apos;s cells</translation>
    </message>
    <message>
        <source>&amp;emsp;* ==&gt; Affiche le nom de la caméra en grand</source>
        <translation>&amp;emsp;* ==&gt; Shows the camera&apos;s name in large letters</translation>
    </message>
    <message>
        <source>&amp;emsp;/CODEVUECAMERA/ ==&gt; Appel d’une caméra dans la Cellule active</source>
        <translation>&amp;emsp;/CAMERAVIEWCODE/ ==&gt; Calls a camera into the active cell</translation>
    </message>
    <message>
        <source>&amp;emsp;/CODEVUEMOSAIQUE/ ==&gt; Appel d&apos;une Mosaique par son Code Vue</source>
        <translation>&amp;emsp;/MOSAICVIEWCODE/ ==&gt; Calls a mosaic by its view code</translation>
    </message>
    <message>
        <source>&amp;emsp;/+CODEVUEMOSAIQUE/ ==&gt; Appel d&apos;une Mosaique depuis une autre Mosaique</source>
        <translation>&amp;emsp;/+MOSAICVIEWCODE/ ==&gt; Calls a mosaic from another mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;/CODEVUECAMERA-CODEVUEECRANPASSIF/ ==&gt; Affecte une vue caméra à un écran passif</source>
        <translation>&amp;emsp;/CAMERAVIEWCODE-PASSIVESCREENVIEWCODE/ ==&gt; Assigns a camera view to a passive screen</translation>
    </message>
    <message>
        <source>&amp;emsp;/CODEVUEMOSAIQUE-CODEVUEECRANPASSIF/ ==&gt; Affecte une Mosaique à un écran passif</source>
        <translation>&amp;emsp;/MOSAICVIEWCODE-PASSIVESCREENVIEWCODE/ ==&gt; Assigns a mosaic to a passive screen</translation>
    </message>
    <message>
        <source>&lt;b&gt;II - Mode Live&lt;/b&gt;</source>
        <translation>&lt;b&gt;II - Live mode&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&amp;emsp;p ==&gt; Mode Player de la Cellule active</source>
        <translation>&amp;emsp;p ==&gt; Player mode of the active cell</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + p ==&gt; Mode Player Synchronisé des Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + p ==&gt; Synchronized player mode of the cells of the mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;r ==&gt; Forcer l&apos;enregistrement régulier Cellule active (on/off)</source>
        <translation>&amp;emsp;r ==&gt; Forced regular recording of the active cell (on/off)</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + r ==&gt; Forcer l&apos;enregistrement régulier des Cellules de la Mosaïque (on/off)</source>
        <translation>&amp;emsp;shift + r ==&gt; Forced regular recording of the cells of the mosaic (on/off)</translation>
    </message>
    <message>
        <source>&amp;emsp;m ==&gt; Affichage de la loupe numérique (puis zoom avec la molette de souris)</source>
        <translation>&amp;emsp;m ==&gt; Shows the digital magnifier (then zoom with the mouse wheel)</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + m ==&gt; Affichage de la loupe numérique dans les Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + m ==&gt; Shows the digital magnifier in the cells of the mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + l ==&gt; Démarrer/arrêter l&apos;affichage du Flux live</source>
        <translation>&amp;emsp;ctrl + l ==&gt; Starts/stops showing the live stream</translation>
    </message>
    <message>
        <source>• PTZ:</source>
        <translation>• PTZ:</translation>
    </message>
    <message>
        <source>&amp;emsp;+ ==&gt; Zoom</source>
        <translation>&amp;emsp;+ ==&gt; Zoom in</translation>
    </message>
    <message>
        <source>&amp;emsp;- ==&gt; Dézoom</source>
        <translation>&amp;emsp;- ==&gt; Zoom out</translation>
    </message>
    <message>
        <source>&amp;emsp;0 ==&gt; Dézoom max ou position initiale</source>
        <translation>&amp;emsp;0 ==&gt; Full zoom out or home position</translation>
    </message>
    <message>
        <source>&amp;emsp;1,2,3,6,9,8,7,4 ==&gt; Déplacement PTZ</source>
        <translation>&amp;emsp;1,2,3,6,9,8,7,4 ==&gt; PTZ move</translation>
    </message>
    <message>
        <source>&lt;b&gt;III - Mode Player&lt;/b&gt;</source>
        <translation>&lt;b&gt;III - Player mode&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&amp;emsp;l ==&gt; Mode Live de la Cellule active</source>
        <translation>&amp;emsp;l ==&gt; Live mode of the active cell</translation>
    </message>
    <message>
        <source>&amp;emsp;shift + l ==&gt; Mode Live des Cellules de la Mosaïque</source>
        <translation>&amp;emsp;shift + l ==&gt; Live mode of the cells of the mosaic</translation>
    </message>
    <message>
        <source>&amp;emsp;r ==&gt; Basculer sur la relecture des Enregistrements Régulier</source>
        <translation>&amp;emsp;r ==&gt; Switches to playback of the regular recordings</translation>
    </message>
    <message>
        <source>&amp;emsp;a ==&gt; Basculer sur la relecture des Enregistrements d&apos;Alarmes</source>
        <translation>&amp;emsp;a ==&gt; Switches to playback of the alarm recordings</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + Flèche droite ==&gt; Lecture avant</source>
        <translation>&amp;emsp;ctrl + Right arrow ==&gt; Play forward</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + Flèche gauche ==&gt; Lecture arrière</source>
        <translation>&amp;emsp;ctrl + Left arrow ==&gt; Play backward</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + Flèche haute ==&gt; Accélération de la relecture</source>
        <translation>&amp;emsp;ctrl + Up arrow ==&gt; Faster playback</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + Flèche bas ==&gt; Ralentissement de la relecture</source>
        <translation>&amp;emsp;ctrl + Down arrow ==&gt; Slower playback</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + Barre d&apos;espace ==&gt; Revenir 5 secondes en arrière</source>
        <translation>&amp;emsp;ctrl + Space bar ==&gt; Back 5 seconds</translation>
    </message>
    <message>
        <source>&amp;emsp;0 ==&gt; Retour à la vitesse de relecture par défaut (x1)</source>
        <translation>&amp;emsp;0 ==&gt; Back to the default playback speed (x1)</translation>
    </message>
    <message>
        <source>&amp;emsp;Barre d&apos;espace ==&gt; Lecture/Pause</source>
        <translation>&amp;emsp;Space bar ==&gt; Play/Pause</translation>
    </message>
    <message>
        <source>&amp;emsp;Molette de souris ==&gt; Zoom numérique</source>
        <translation>&amp;emsp;Mouse wheel ==&gt; Digital zoom</translation>
    </message>
    <message>
        <source>• Si le curseur de souris est positionné sur la Timeline :</source>
        <translation>• With the mouse pointer over the timeline:</translation>
    </message>
    <message>
        <source>&amp;emsp;Molette de souris ==&gt; Zoom/dézoom de l&apos;intervalle</source>
        <translation>&amp;emsp;Mouse wheel ==&gt; Zoom the interval in/out</translation>
    </message>
    <message>
        <source>&amp;emsp;ctrl + molette de souris ==&gt; Zoom/dézoom rapide de l&apos;intervalle</source>
        <translation>&amp;emsp;ctrl + mouse wheel ==&gt; Zoom the interval in/out quickly</translation>
    </message>
    <message>
        <source>&amp;emsp;Clic-droit ==&gt; Options avancées de l&apos;intervalle</source>
        <translation>&amp;emsp;Right click ==&gt; Advanced interval options</translation>
    </message>
</context>
<context>
    <name>AddActionDialog</name>
    <message>
        <source>This key has been assigned globally!
Do you want to override it ?</source>
        <translation>This key has been assigned globally!
Do you want to override it?</translation>
    </message>
</context>
<context>
    <name>DeskDialog</name>
    <message>
        <source>Please enter the name of your desk bellow. If you choose an existing name then the new desk will replace the existing one.</source>
        <translation>Please enter the name of your desk below. If you choose an existing name then the new desk will replace the existing one.</translation>
    </message>
</context>
<context>
    <name>DesksView</name>
    <message>
        <source>Are you sure that you want to permanently remove the %1 desk ?</source>
        <translation>Are you sure that you want to permanently remove the %1 desk?</translation>
    </message>
</context>
<context>
    <name>DownloadChooser</name>
    <message>
        <source>Download sequence on format :</source>
        <translation>Download the sequence in the format:</translation>
    </message>
    <message>
        <source>Mono-file</source>
        <translation>Single file</translation>
    </message>
    <message>
        <source>Multi-files Fixed size</source>
        <translation>Several files of fixed size</translation>
    </message>
    <message>
        <source>Multi-files Fixed duration</source>
        <translation>Several files of fixed duration</translation>
    </message>
    <message>
        <source>Mo</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>password must have minimum 8 characters and contain uppercase, lowercase and special character</source>
        <translation>The password must have at least 8 characters, with uppercase and lowercase letters and a special character</translation>
    </message>
    <message>
        <source>Protection achieved with success.</source>
        <translation>The sequence is protected.</translation>
    </message>
</context>
<context>
    <name>DownloadManager</name>
    <message>
        <source>No record exist</source>
        <translation>No recording exists</translation>
    </message>
</context>
<context>
    <name>EditGroupCell</name>
    <message>
        <source>You can add only cameras of master server</source>
        <translation>Only cameras of the master server can be added</translation>
    </message>
</context>
<context>
    <name>EventListWidget</name>
    <message>
        <source>Manual Acquitment</source>
        <translation>Manual acknowledgement</translation>
    </message>
    <message>
        <source>Automatic Acquitment</source>
        <translation>Automatic acknowledgement</translation>
    </message>
</context>
<context>
    <name>GeneralView</name>
    <message>
        <source>Minimum delay Between two events(ms):</source>
        <translation>Minimum delay between two events (ms):</translation>
    </message>
</context>
<context>
    <name>GroupDialog</name>
    <message>
        <source>empty name !</source>
        <translation>Empty name!</translation>
    </message>
</context>
<context>
    <name>GroupHeader</name>
    <message>
        <source>Acknow</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>Loop replay of lastest alarm (this is not a Live Video stream)</source>
        <translation>Loop replay of latest alarm (this is not a Live Video stream)</translation>
    </message>
    <message>
        <source>Display cameras objects</source>
        <translation>Display cameras&apos; objects</translation>
    </message>
</context>
<context>
    <name>GroupWidgetWrapper</name>
    <message>
        <source>{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the passif screen   {/*}:show name</source>
        <translation>{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the passive screen   {/*}:show name</translation>
    </message>
</context>
<context>
    <name>InterfaceView</name>
    <message>
        <source>Without backgroud color</source>
        <translation>Without background color</translation>
    </message>
    <message>
        <source>Stay the window on top</source>
        <translation>Keep the window on top</translation>
    </message>
</context>
<context>
    <name>ListViewWidget</name>
    <message>
        <source>ShortCut :  </source>
        <translation>Shortcut:  </translation>
    </message>
</context>
<context>
    <name>LiveCell</name>
    <message>
        <source>Flux</source>
        <translation>Stream</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Edit sorting criterias</source>
        <translation>Edit sorting criteria</translation>
    </message>
    <message>
        <source>Do you want to quit the application ?</source>
        <translation>Do you want to quit the application?</translation>
    </message>
    <message>
        <source>Restart necessary to take into account the changes.
Do you want to restart the application ?</source>
        <translation>A restart is needed for the changes to take effect.
Do you want to restart the application?</translation>
    </message>
</context>
<context>
    <name>MapCell</name>
    <message>
        <source>An error occured while updating the map (error code %1)</source>
        <translation>An error occurred while updating the map (error code %1)</translation>
    </message>
    <message>
        <source>An error occured while reading the image file</source>
        <translation>An error occurred while reading the image file</translation>
    </message>
</context>
<context>
    <name>MasterDialog</name>
    <message>
        <source>Password doest not match the confirmation.</source>
        <translation>Password does not match the confirmation.</translation>
    </message>
</context>
<context>
    <name>ProfileManagerDialog</name>
    <message>
        <source>%1 stores information about your settings, servers, desks, and other user items in your user  profile.</source>
        <translation>%1 stores information about your settings, servers, desks, and other user items in your user profile.</translation>
    </message>
</context>
<context>
    <name>ProtectsWindowItem</name>
    <message>
        <source>deprotect</source>
        <translation>Remove protection</translation>
    </message>
</context>
<context>
    <name>RealTimeCell</name>
    <message>
        <source>Loop replay of lastest alarm (this is not a Live Video stream)</source>
        <translation>Loop replay of latest alarm (this is not a Live Video stream)</translation>
    </message>
</context>
<context>
    <name>RecordsControls</name>
    <message>
        <source>Indexations</source>
        <translation>Indexing</translation>
    </message>
    <message>
        <source>&lt;b&gt;Indexations&lt;/b&gt;</source>
        <translation>&lt;b&gt;Indexing&lt;/b&gt;</translation>
    </message>
</context>
<context>
    <name>ScreenWindow</name>
    <message>
        <source>{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the passif screen   {/*}:show name</source>
        <translation>{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the passive screen   {/*}:show name</translation>
    </message>
</context>
<context>
    <name>SearchDialog</name>
    <message>
        <source>&lt;i&gt;No search field. Add one by hiting the button bellow.&lt;/i&gt;</source>
        <translation>&lt;i&gt;No search field. Add one with the button below.&lt;/i&gt;</translation>
    </message>
</context>
<context>
    <name>ServerDialog</name>
    <message>
        <source>Do you want to delete the server ?</source>
        <translation>Do you want to delete the server?</translation>
    </message>
</context>
<context>
    <name>ServerTree</name>
    <message>
        <source>Exploitation Server Menu</source>
        <translation>Server Menu</translation>
    </message>
</context>
<context>
    <name>SnapshotEditDialog</name>
    <message>
        <source>faild to create snapshot (Request timeout). Retry again.</source>
        <translation>The snapshot could not be created (the request timed out). Try again.</translation>
    </message>
</context>
<context>
    <name>SnapshotsWindow</name>
    <message>
        <source>No selected report !</source>
        <translation>No report is selected.</translation>
    </message>
</context>
<context>
    <name>SslErrorsDialog</name>
    <message>
        <source>&lt;b&gt;Ormelian Client can&apos;t verify the identity of server &quot;%1&quot;.&lt;/b&gt;&lt;br&gt;&lt;br&gt;You can show certificate informations by clicking Show Details. Click Accept if you want to accept this certificate, Refuse if you want to disconnect.</source>
        <translation>&lt;b&gt;Ormelian Client can&apos;t verify the identity of server &quot;%1&quot;.&lt;/b&gt;&lt;br&gt;&lt;br&gt;You can show certificate information by clicking Show Details. Click Accept if you want to accept this certificate, Refuse if you want to disconnect.</translation>
    </message>
</context>
<context>
    <name>Timeline</name>
    <message>
        <source>Tripler the current interval</source>
        <translation>Triple the current interval</translation>
    </message>
</context>
<context>
    <name>VideoCell</name>
    <message>
        <source>Error decoding &lt;b&gt;%1&lt;/b&gt;. Please check if a valid decoder is installed. Otherwise, consider installing additionnal codecs: </source>
        <translation>Error decoding &lt;b&gt;%1&lt;/b&gt;. Please check if a valid decoder is installed. Otherwise, consider installing additional codecs: </translation>
    </message>
</context>
<context>
    <name>WebView</name>
    <message>
        <source>Render process exited with code: %1
Do you want to reload the page ?</source>
        <translation>Render process exited with code: %1
Do you want to reload the page?</translation>
    </message>
</context>
<context>
    <name>XXXTreeContentShow</name>
    <message>
        <source>An error occured while deleting maps and Mosaic</source>
        <translation>An error occurred while deleting maps and Mosaic</translation>
    </message>
    <message>
        <source>An error occured while deleting maps</source>
        <translation>An error occurred while deleting maps</translation>
    </message>
    <message>
        <source>An error occured while deleting Mosaic</source>
        <translation>An error occurred while deleting Mosaic</translation>
    </message>
</context>
</TS>
